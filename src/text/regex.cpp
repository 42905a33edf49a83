#include "text/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "text/unicode_text.h"

namespace tavrin::regex {
namespace {

// The word characters of the dialect: letters, decimal digits, combining
// marks and connector punctuation. PCRE2's own \w under UCP differs (it
// leaves out marks and most connectors and takes in other numbers), so
// \w, \W, \b and \B are rewritten in terms of this set.
constexpr std::string_view kWordSet = "\\p{L}\\p{Nd}\\p{M}\\p{Pc}";
// The White_Space property, written out: PCRE2's \s leaves out U+0085.
constexpr std::string_view kSpaceSet =
    "\\t\\n\\x{0B}\\f\\r\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}";

// "Any character, line breaks included", as the protecting patterns spell it.
constexpr std::string_view kAnyCharacterGroup = "(?s:.)";

// Bounds on one search: hitting either one ends that search without a match.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr std::size_t kJitStackMax = 4 * 1024 * 1024;

// POSIX classes stay ASCII-only, as in the dialect (under UCP PCRE2 would
// widen several of them to Unicode properties).
std::string_view posix_class_set(std::string_view name) {
  struct Entry {
    std::string_view name;
    std::string_view set;
  };
  static constexpr Entry kEntries[] = {
      {"alnum", "0-9A-Za-z"},
      {"alpha", "A-Za-z"},
      {"ascii", "\\x{00}-\\x{7F}"},
      {"blank", "\\t\\x{20}"},
      {"cntrl", "\\x{00}-\\x{1F}\\x{7F}"},
      {"digit", "0-9"},
      {"graph", "\\x{21}-\\x{7E}"},
      {"lower", "a-z"},
      {"print", "\\x{20}-\\x{7E}"},
      {"punct", "\\x{21}-\\x{2F}\\x{3A}-\\x{40}\\x{5B}-\\x{60}\\x{7B}-\\x{7E}"},
      {"space", "\\t\\n\\x{0B}\\f\\r\\x{20}"},
      {"upper", "A-Z"},
      {"word", "0-9A-Za-z_"},
      {"xdigit", "0-9A-Fa-f"},
  };
  for (const Entry& e : kEntries) {
    if (e.name == name) return e.set;
  }
  return {};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }


// A Unicode property as the members of a PCRE2 class. Names PCRE2 knows are
// kept; other names (long general-category names such as Letter or
// Cased_Letter, break properties such as wb=WSegSpace) are resolved by ICU
// into explicit ranges. Under case-insensitive matching the set is closed
// over case, because PCRE2 does not apply case folding to \p.
// True for the properties whose members change when closed over case
// (upper, lower and title case letters); case folding leaves every other
// property as it is, so those can stay PCRE2's own.
bool depends_on_case(std::string_view name) {
  std::string loose;
  for (char c : name) {
    if (c == ' ' || c == '_' || c == '-') continue;
    loose += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  for (std::string_view prefix : {"gc=", "generalcategory="}) {
    if (loose.starts_with(prefix)) loose.erase(0, prefix.size());
  }
  static constexpr std::string_view kNames[] = {
      "lu", "uppercaseletter", "ll", "lowercaseletter", "lt",    "titlecaseletter", "lc",
      "l&", "casedletter",     "lower", "lowercase",     "upper", "uppercase",
  };
  for (std::string_view n : kNames) {
    if (loose == n) return true;
  }
  return false;
}

std::optional<std::string> property_members(std::string_view name, bool negated, bool caseless) {
  if (name.empty()) return std::nullopt;
  caseless = caseless && depends_on_case(name);
  if (!caseless) {
    const std::string probe = "\\p{" + std::string(name) + "}";
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(probe.data()), probe.size(), PCRE2_UTF | PCRE2_UCP,
                                     &error, &offset, nullptr);
    if (code != nullptr) {
      pcre2_code_free(code);
      return std::string(negated ? "\\P{" : "\\p{") + std::string(name) + "}";
    }
  }
  for (char c : name) {
    // Keep the name from changing the meaning of ICU's set syntax.
    if (!is_alpha(c) && !is_digit(c) && c != '_' && c != '=' && c != ' ' && c != '-' && c != '.' && c != '&') {
      return std::nullopt;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString spec = icu::UnicodeString::fromUTF8("[\\p{" + std::string(name) + "}]");
  icu::UnicodeSet set(spec, status);
  if (U_FAILURE(status)) return std::nullopt;
  if (caseless) set.closeOver(USET_CASE_INSENSITIVE);
  set.removeAllStrings();
  if (negated) set.complement();
  set.remove(0xD800, 0xDFFF);  // not characters in UTF-8
  std::string out;
  char buf[32];
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    const auto lo = static_cast<unsigned>(set.getRangeStart(i));
    const auto hi = static_cast<unsigned>(set.getRangeEnd(i));
    if (lo == hi) {
      std::snprintf(buf, sizeof buf, "\\x{%X}", lo);
    } else {
      std::snprintf(buf, sizeof buf, "\\x{%X}-\\x{%X}", lo, hi);
    }
    out += buf;
  }
  return out;
}

// Checks a pattern against the dialect and rewrites it into PCRE2 syntax.
// Everything PCRE2 offers beyond the dialect (look-around, back-references,
// atomic groups, possessive quantifiers, recursion and subroutine calls,
// conditionals, \K, callouts, verbs) is refused here, so that PCRE2 never
// sees it. Capture groups are kept one for one: the rewriting adds only
// non-capturing groups and assertions.
class Translator {
 public:
  Translator(std::string_view pattern, bool case_insensitive) : p_(pattern), case_insensitive_(case_insensitive) {}

  std::optional<std::string> run() {
    Flags top;
    top.caseless = case_insensitive_;
    flags_.push_back(top);
    while (ok_ && pos_ < p_.size()) step();
    if (!ok_ || flags_.size() != 1) return std::nullopt;
    return std::move(out_);
  }

  // For each capture group of the pattern, the PCRE2 groups that stand for
  // it, in pattern order (a group inside a repeated group has several).
  [[nodiscard]] const std::vector<std::vector<uint32_t>>& group_map() const { return groups_; }
  // For callout number n (from 1), the PCRE2 group whose empty match fails.
  [[nodiscard]] const std::vector<uint32_t>& callout_groups() const { return callouts_; }

 private:
  struct Flags {
    bool multiline = false;
    bool extended = false;
    bool caseless = false;
  };

  // Where a group started, so that it can be translated again (see
  // repeat_group).
  struct GroupStart {
    std::size_t src = 0;        // '(' in the pattern
    std::size_t out = 0;        // its translation starts here in out_
    uint32_t pcre_groups = 0;   // PCRE2 groups opened before it
    uint32_t user_groups = 0;   // capture groups of the pattern before it
    std::size_t callouts = 0;   // callouts before it
    bool capturing = false;
  };

  void fail() { ok_ = false; }
  [[nodiscard]] bool at(std::size_t i, char c) const { return i < p_.size() && p_[i] == c; }
  [[nodiscard]] bool starts(std::size_t i, std::string_view s) const { return p_.substr(i).starts_with(s); }

  // Copies one whole UTF-8 character.
  void copy_char() {
    char32_t c = 0;
    const std::size_t len = text::decode_char(p_, pos_, &c);
    out_.append(p_.substr(pos_, len));
    pos_ += len;
  }

  // After an atom: a quantifier may follow; a possessive one is refused.
  void quantifier() {
    for (;;) {
      if (flags_.back().extended) skip_extended_space();
      std::size_t q = pos_;
      if (at(q, '*') || at(q, '+') || at(q, '?')) {
        ++q;
      } else if (at(q, '{')) {
        std::size_t i = q + 1;
        const std::size_t digits_begin = i;
        while (i < p_.size() && is_digit(p_[i])) ++i;
        if (i == digits_begin) return;
        if (at(i, ',')) {
          ++i;
          while (i < p_.size() && is_digit(p_[i])) ++i;
        }
        if (!at(i, '}')) return;
        q = i + 1;
      } else {
        return;
      }
      out_.append(p_.substr(pos_, q - pos_));
      pos_ = q;
      if (at(pos_, '+')) return fail();
      if (at(pos_, '?')) {
        out_ += '?';
        ++pos_;
      }
      // Another quantifier right after is left to PCRE2 to judge.
    }
  }

  void skip_extended_space() {
    while (pos_ < p_.size()) {
      const char c = p_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        out_ += c;
        ++pos_;
      } else if (c == '#') {
        while (pos_ < p_.size() && p_[pos_] != '\n') copy_char();
      } else {
        return;
      }
    }
  }

  void step() {
    const char c = p_[pos_];
    if (flags_.back().extended && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
                                   c == '#')) {
      skip_extended_space();
      return;
    }
    switch (c) {
      case '\\':
        escape_outside_class();
        return;
      case '[':
        char_class();
        if (ok_) quantifier();
        return;
      case '(':
        open_group();
        return;
      case ')': {
        if (flags_.size() <= 1) return fail();
        flags_.pop_back();
        const GroupStart start = starts_.back();
        starts_.pop_back();
        out_ += ')';
        ++pos_;
        // The end of a copy being made by repeat_group: its quantifier is
        // handled there.
        if (!replay_ends_.empty() && pos_ == replay_ends_.back()) return;
        if (!repeat_group(start)) quantifier();
        return;
      }
      case '^':
        // In multi-line mode the dialect's ^ also matches after a newline
        // that ends the text, which PCRE2's does not.
        anchor(flags_.back().multiline ? "(?<![^\\n])" : "^");
        return;
      case '$':
        anchor("$");
        return;
      case '*':
      case '+':
      case '?':
        // A quantifier with nothing before it: PCRE2 reports the error.
        out_ += c;
        ++pos_;
        return;
      default:
        copy_char();
        quantifier();
        return;
    }
  }

  // An anchor; a quantifier after it is allowed in the dialect (it can
  // only match once), while PCRE2 refuses to repeat a bare ^ or $.
  void anchor(std::string_view translated) {
    ++pos_;
    if (at(pos_, '*') || at(pos_, '+') || at(pos_, '?') || at(pos_, '{')) {
      out_ += "(?:";
      out_ += translated;
      out_ += ')';
      quantifier();
    } else {
      out_ += translated;
    }
  }

  // Reads \p{name}, \pL, \P{name} or \PL at pos_ and returns the class
  // members it stands for.
  std::optional<std::string> property() {
    bool negated = p_[pos_ + 1] == 'P';
    pos_ += 2;
    std::string_view name;
    if (at(pos_, '{')) {
      const std::size_t close = p_.find('}', pos_);
      if (close == std::string_view::npos) return std::nullopt;
      name = p_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
    } else if (pos_ < p_.size() && is_alpha(p_[pos_])) {
      name = p_.substr(pos_, 1);
      ++pos_;
    } else {
      return std::nullopt;
    }
    if (name.starts_with('^')) {
      negated = !negated;
      name.remove_prefix(1);
    }
    return property_members(name, negated, flags_.back().caseless);
  }

  // Copies "{...}" right after an escape such as \x or \p, so that the
  // braces are never mistaken for a quantifier.
  void copy_braces() {
    if (!at(pos_, '{')) return;
    const std::size_t close = p_.find('}', pos_);
    if (close == std::string_view::npos) return fail();
    out_.append(p_.substr(pos_, close + 1 - pos_));
    pos_ = close + 1;
  }

  void emit_class(bool negated, std::string_view members) {
    out_ += negated ? "[^" : "[";
    out_ += members;
    out_ += ']';
  }

  void escape_outside_class() {
    if (pos_ + 1 >= p_.size()) return fail();
    const char e = p_[pos_ + 1];
    if (is_digit(e) && e != '0') return fail();  // back-reference
    switch (e) {
      case 'g':  // back-reference or subroutine call
      case 'k':  // named back-reference
      case 'K':  // match start reset
      case 'C':  // single code unit
        return fail();
      case 'w':
        emit_class(false, kWordSet);
        break;
      case 'W':
        emit_class(true, kWordSet);
        break;
      case 's':
        emit_class(false, kSpaceSet);
        break;
      case 'S':
        emit_class(true, kSpaceSet);
        break;
      case 'b':
        if (at(pos_ + 2, '{')) return special_word_boundary();
        out_ += word_boundary(true);
        pos_ += 2;
        return;  // an assertion takes no quantifier
      case '<':
        out_ += word_edge("start");
        pos_ += 2;
        return;
      case '>':
        out_ += word_edge("end");
        pos_ += 2;
        return;
      case 'B':
        out_ += word_boundary(false);
        pos_ += 2;
        return;
      case 'v':  // vertical tab (in PCRE2 \v is a class)
        out_ += "\\x{0B}";
        break;
      case 'Q': {
        // Quoted text up to \E: every character literal.
        const std::size_t end = p_.find("\\E", pos_ + 2);
        const std::size_t stop = end == std::string_view::npos ? p_.size() : end;
        out_.append(p_.substr(pos_, stop - pos_));
        out_ += "\\E";
        pos_ = end == std::string_view::npos ? p_.size() : end + 2;
        quantifier();
        return;
      }
      case 'p':
      case 'P': {
        const std::optional<std::string> members = property();
        if (!members) return fail();
        out_ += members->empty() ? "(?!)" : "[" + *members + "]";
        quantifier();
        return;
      }
      case 'x':
      case 'o':
        out_.append(p_.substr(pos_, 2));
        pos_ += 2;
        copy_braces();
        if (ok_) quantifier();
        return;
      default: {
        out_ += '\\';
        ++pos_;
        copy_char();
        quantifier();
        return;
      }
    }
    pos_ += 2;
    quantifier();
  }

  // Word start and end: \b{start} (also \<), \b{end} (also \>) and the
  // half forms, which look at one side only.
  static std::string word_edge(std::string_view kind) {
    const std::string w = "[" + std::string(kWordSet) + "]";
    if (kind == "start") return "(?:(?<!" + w + ")(?=" + w + "))";
    if (kind == "end") return "(?:(?<=" + w + ")(?!" + w + "))";
    if (kind == "start-half") return "(?<!" + w + ")";
    if (kind == "end-half") return "(?!" + w + ")";
    return {};
  }

  void special_word_boundary() {
    const std::size_t close = p_.find('}', pos_ + 3);
    if (close == std::string_view::npos) return fail();
    const std::string edge = word_edge(p_.substr(pos_ + 3, close - pos_ - 3));
    if (edge.empty()) return fail();
    out_ += edge;
    pos_ = close + 1;
  }

  static std::string word_boundary(bool boundary) {
    const std::string w = "[" + std::string(kWordSet) + "]";
    if (boundary) return "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
    return "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
  }

  void push_group(const Flags& flags, std::size_t src, bool capturing) {
    GroupStart start;
    start.src = src;
    start.out = out_.size();
    start.pcre_groups = pcre_groups_;
    start.user_groups = next_user_;
    start.callouts = callouts_.size();
    start.capturing = capturing;
    flags_.push_back(flags);
    starts_.push_back(start);
  }

  // A capture group of the pattern; PCRE2 sees every group unnamed, since
  // copies of a group would otherwise repeat its name.
  void open_capture(const Flags& flags, std::size_t src, std::string_view name) {
    if (!name.empty()) {
      for (const auto& [known, user] : names_) {
        if (known == name && user != next_user_) return fail();  // a name used twice
      }
      names_.emplace_back(name, next_user_);
    }
    push_group(flags, src, true);
    if (groups_.size() <= next_user_) groups_.resize(next_user_ + 1);
    groups_[next_user_].push_back(++pcre_groups_);
    ++next_user_;
    out_ += '(';
  }

  void open_group() {
    Flags inner = flags_.back();
    const std::size_t src = pos_;
    // "Any character" spelt as a dot in a group of its own: PCRE2 repeats a
    // group one stacked frame per iteration, so "(?s:.)*" over a long text
    // runs out of match stack and finds nothing; the same set as a single
    // item repeats without frames.
    if (p_.substr(pos_).starts_with(kAnyCharacterGroup)) {
      out_ += "\\p{Any}";
      pos_ += kAnyCharacterGroup.size();
      quantifier();
      return;
    }
    if (at(pos_ + 1, '*')) return fail();  // verbs and start-of-pattern options
    if (!at(pos_ + 1, '?')) {
      ++pos_;
      open_capture(inner, src, {});
      return;
    }
    const std::size_t q = pos_ + 2;  // after "(?"
    if (at(q, '#')) {
      const std::size_t close = p_.find(')', q);
      if (close == std::string_view::npos) return fail();
      pos_ = close + 1;
      return;
    }
    if (at(q, ':')) {
      push_group(inner, src, false);
      out_ += "(?:";
      pos_ = q + 1;
      return;
    }
    // Named groups: (?<name>, (?P<name>, (?'name'.
    std::size_t name_begin = std::string_view::npos;
    char close_char = '>';
    if (at(q, '<') && q + 1 < p_.size() && p_[q + 1] != '=' && p_[q + 1] != '!') {
      name_begin = q + 1;
    } else if (at(q, 'P') && at(q + 1, '<')) {
      name_begin = q + 2;
    } else if (at(q, '\'')) {
      name_begin = q + 1;
      close_char = '\'';
    }
    if (name_begin != std::string_view::npos) {
      const std::size_t close = p_.find(close_char, name_begin);
      if (close == std::string_view::npos || close == name_begin) return fail();
      const std::string_view name = p_.substr(name_begin, close - name_begin);
      for (char ch : name) {
        if (!is_alpha(ch) && !is_digit(ch) && ch != '_') return fail();
      }
      pos_ = close + 1;
      open_capture(inner, src, name);
      return;
    }
    // Inline flags: (?flags) or (?flags:...). Everything else that may
    // follow "(?" is outside the dialect.
    std::size_t i = q;
    bool negate = false;
    bool any = false;
    std::string kept;
    Flags changed = inner;
    for (; i < p_.size() && p_[i] != ')' && p_[i] != ':'; ++i) {
      const char f = p_[i];
      if (f == '-') {
        if (negate) return fail();
        negate = true;
        kept += f;
        continue;
      }
      any = true;
      switch (f) {
        case 'i':
          changed.caseless = !negate;
          kept += f;
          break;
        case 's':
        case 'U':
          kept += f;
          break;
        case 'm':
          changed.multiline = !negate;
          kept += f;
          break;
        case 'x':
          changed.extended = !negate;
          kept += f;
          break;
        case 'u':
          if (negate) return fail();  // always Unicode
          break;
        default:
          return fail();
      }
    }
    if (!any || i >= p_.size()) return fail();
    if (!kept.empty() && kept.back() == '-') kept.pop_back();
    if (p_[i] == ')') {
      if (!kept.empty()) out_ += "(?" + kept + ")";
      flags_.back() = changed;
      pos_ = i + 1;
      return;
    }
    push_group(changed, src, false);
    out_ += "(?" + kept + ":";
    pos_ = i + 1;
  }

  // Repetition without an upper bound of a group that holds captures. In
  // the dialect an iteration of such a loop that matches the empty text
  // does not count (the loop ends before it) unless it is one of the
  // iterations the quantifier requires; PCRE2 would keep the empty
  // iteration and with it empty captures. So the group is written out again:
  // its required copies as they are, then a loop whose iterations go through
  // a callout that fails an empty one. X* becomes (?:X(?:X')*)?, X+ becomes
  // X(?:X')* and X{n,} n copies of X and (?:X')*. Returns false when the
  // quantifier is something else, or the copy budget is spent.
  bool repeat_group(const GroupStart& start) {
    if (next_user_ == start.user_groups) return false;  // no captures inside
    std::size_t q = pos_;
    uint32_t min = 0;
    if (at(q, '*')) {
      ++q;
    } else if (at(q, '+')) {
      min = 1;
      ++q;
    } else if (at(q, '{')) {
      std::size_t i = q + 1;
      uint32_t n = 0;
      while (i < p_.size() && is_digit(p_[i]) && n <= 1000) n = n * 10 + static_cast<uint32_t>(p_[i++] - '0');
      if (i == q + 1 || !at(i, ',') || !at(i + 1, '}')) return false;
      min = n;
      q = i + 2;
    } else {
      return false;
    }
    if (at(q, '+')) {
      fail();  // possessive
      return true;
    }
    const bool lazy = at(q, '?');
    if (lazy) ++q;
    const int copies = static_cast<int>(min == 0 ? 2 : min + 1);
    if (min > 20 || copies > copies_left_ || callouts_.size() >= 255) return false;
    copies_left_ -= copies;

    const std::size_t src_end = pos_;
    const uint32_t user_end = next_user_;
    // Forget the first translation of the group and what it recorded.
    out_.resize(start.out);
    pcre_groups_ = start.pcre_groups;
    callouts_.resize(start.callouts);
    for (uint32_t u = start.user_groups; u < user_end; ++u) {
      // Only the entries made since the group started: earlier copies of an
      // enclosing group keep theirs.
      auto& list = groups_[u];
      while (!list.empty() && list.back() > start.pcre_groups) list.pop_back();
    }

    auto copy = [&]() {
      pos_ = start.src;
      next_user_ = start.user_groups;
      replay_ends_.push_back(src_end);
      while (ok_ && pos_ < src_end) step();
      replay_ends_.pop_back();
    };
    const std::string opt = lazy ? "?" : "";
    if (min == 0) out_ += "(?:";
    for (uint32_t k = 0; k < std::max<uint32_t>(min, 1); ++k) copy();
    out_ += "(?:";
    uint32_t watched = 0;
    if (start.capturing) {
      watched = pcre_groups_ + 1;  // the group's own capture
    } else {
      out_ += '(';
      watched = ++pcre_groups_;
    }
    copy();
    if (!start.capturing) out_ += ')';
    callouts_.push_back(watched);
    out_ += "(?C" + std::to_string(callouts_.size()) + "))*" + opt;
    if (min == 0) out_ += ")?" + opt;
    pos_ = q;
    next_user_ = user_end;
    return true;
  }

  // A bracketed class. Positive members are copied into one PCRE2 class;
  // members that are complements (\W, \S, [:^name:]) cannot go inside a
  // PCRE2 class together with others, so such a class becomes a group:
  // [a\W] is (?:[a]|[^word]) and [^a\W] is (?:(?![a])[word]).
  void char_class() {
    ++pos_;  // '['
    bool negated = false;
    if (at(pos_, '^')) {
      negated = true;
      ++pos_;
    }
    std::string positive;
    std::vector<std::string> complements;
    bool first = true;
    for (;;) {
      if (pos_ >= p_.size()) return fail();
      const char c = p_[pos_];
      if (c == ']' && !first) {
        ++pos_;
        break;
      }
      if (c == ']') {
        positive += "\\]";
        ++pos_;
      } else if (c == '[') {
        if (!at(pos_ + 1, ':')) return fail();  // nested classes are not in the dialect
        const std::size_t end = p_.find(":]", pos_ + 2);
        if (end == std::string_view::npos) return fail();
        std::string_view name = p_.substr(pos_ + 2, end - pos_ - 2);
        bool neg = false;
        if (name.starts_with('^')) {
          neg = true;
          name.remove_prefix(1);
        }
        const std::string_view set = posix_class_set(name);
        if (set.empty()) return fail();
        if (neg) {
          complements.emplace_back(set);
        } else {
          positive += set;
        }
        pos_ = end + 2;
      } else if ((c == '&' && at(pos_ + 1, '&')) || (c == '~' && at(pos_ + 1, '~')) ||
                 (c == '-' && at(pos_ + 1, '-'))) {
        return fail();  // class set operations are not supported
      } else if (c == '\\') {
        if (pos_ + 1 >= p_.size()) return fail();
        const char e = p_[pos_ + 1];
        if (is_digit(e) || e == 'Q' || e == 'E' || e == 'C' || e == 'g' || e == 'k' || e == 'K') return fail();
        if (e == 'w') {
          positive += kWordSet;
          pos_ += 2;
        } else if (e == 'W') {
          complements.emplace_back(kWordSet);
          pos_ += 2;
        } else if (e == 's') {
          positive += kSpaceSet;
          pos_ += 2;
        } else if (e == 'S') {
          complements.emplace_back(kSpaceSet);
          pos_ += 2;
        } else if (e == 'v') {
          positive += "\\x{0B}";
          pos_ += 2;
        } else if (e == 'p' || e == 'P') {
          const std::optional<std::string> members = property();
          if (!members) return fail();
          positive += *members;
        } else if (e == 'x' || e == 'o') {
          const std::size_t mark = out_.size();
          out_.append(p_.substr(pos_, 2));
          pos_ += 2;
          copy_braces();
          positive += out_.substr(mark);
          out_.resize(mark);
        } else {
          positive += '\\';
          ++pos_;
          char32_t ch = 0;
          const std::size_t len = text::decode_char(p_, pos_, &ch);
          positive.append(p_.substr(pos_, len));
          pos_ += len;
        }
      } else {
        char32_t ch = 0;
        const std::size_t len = text::decode_char(p_, pos_, &ch);
        positive.append(p_.substr(pos_, len));
        pos_ += len;
      }
      first = false;
    }
    if (positive.empty() && complements.empty()) {
      // Only empty properties: matches nothing, or anything when negated.
      out_ += negated ? "[\\s\\S]" : "(?!)";
      return;
    }
    // A set and its complement together ([\s\S], [\w\W]) are every
    // character: one item, which PCRE2 repeats without stacked frames.
    if (!negated && complements.size() == 1 && positive == complements.front()) {
      out_ += "\\p{Any}";
      return;
    }
    if (complements.empty()) {
      out_ += negated ? "[^" : "[";
      out_ += positive;
      out_ += ']';
      return;
    }
    // A rebuilt class must not start with a '^' of its own.
    if (positive.starts_with('^')) positive = "\\" + positive;
    out_ += "(?:";
    if (!negated) {
      bool sep = false;
      if (!positive.empty()) {
        out_ += "[" + positive + "]";
        sep = true;
      }
      for (const std::string& set : complements) {
        if (sep) out_ += '|';
        out_ += "[^" + set + "]";
        sep = true;
      }
    } else {
      if (!positive.empty()) out_ += "(?![" + positive + "])";
      for (std::size_t k = 0; k + 1 < complements.size(); ++k) out_ += "(?=[" + complements[k] + "])";
      out_ += "[" + complements.back() + "]";
    }
    out_ += ')';
  }

  std::string_view p_;
  bool case_insensitive_ = false;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<Flags> flags_;
  std::vector<GroupStart> starts_;  // parallel to flags_[1..]
  uint32_t pcre_groups_ = 0;
  uint32_t next_user_ = 0;
  std::vector<std::vector<uint32_t>> groups_;
  std::vector<std::pair<std::string, uint32_t>> names_;
  std::vector<uint32_t> callouts_;
  std::vector<std::size_t> replay_ends_;
  int copies_left_ = 2000;
  bool ok_ = true;
};

// Per-thread match resources: a match context with the limits and a JIT
// stack larger than PCRE2's 32 KiB default, so that long texts do not fail
// for lack of stack.
struct ThreadMatchState {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;

  ThreadMatchState() {
    context = pcre2_match_context_create(nullptr);
    if (context == nullptr) return;
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    jit_stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
    if (jit_stack != nullptr) pcre2_jit_stack_assign(context, nullptr, jit_stack);
  }
  ~ThreadMatchState() {
    if (jit_stack != nullptr) pcre2_jit_stack_free(jit_stack);
    if (context != nullptr) pcre2_match_context_free(context);
  }
  ThreadMatchState(const ThreadMatchState&) = delete;
  ThreadMatchState& operator=(const ThreadMatchState&) = delete;
};

ThreadMatchState& thread_match_state() {
  thread_local ThreadMatchState state;
  return state;
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};

// Fails (returns 1 to PCRE2, which then backtracks) an empty iteration of
// a loop written by Translator::repeat_group.
int reject_empty_iteration(pcre2_callout_block* block, void* data) {
  const auto* watched = static_cast<const std::vector<uint32_t>*>(data);
  const uint32_t n = block->callout_number;
  if (n == 0 || n > watched->size()) return 0;
  const uint32_t group = (*watched)[n - 1];
  if (group >= block->capture_top) return 0;
  const PCRE2_SIZE begin = block->offset_vector[2 * group];
  const PCRE2_SIZE end = block->offset_vector[2 * group + 1];
  return begin != PCRE2_UNSET && begin == end ? 1 : 0;
}

}  // namespace

struct Pattern::Impl {
  pcre2_code* code = nullptr;
  uint32_t capture_count = 0;             // capture groups of the pattern
  std::vector<std::vector<uint32_t>> groups;  // their PCRE2 groups
  std::vector<uint32_t> callouts;

  ~Impl() {
    if (code != nullptr) pcre2_code_free(code);
  }

  // The leftmost match at or after `start` (a character boundary), or
  // nullopt, also when a limit was hit or PCRE2 reported any error.
  // PCRE2's return code for one search with `options`.
  int run(std::string_view text, std::size_t start, uint32_t options, pcre2_match_data* md) const {
    ThreadMatchState& state = thread_match_state();
    if (state.context == nullptr) return PCRE2_ERROR_NOMEMORY;
    pcre2_set_callout(state.context, callouts.empty() ? nullptr : reject_empty_iteration,
                      const_cast<std::vector<uint32_t>*>(&callouts));
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, options, md,
                       state.context);
  }

  std::optional<Match> match_at(std::string_view text, std::size_t start, pcre2_match_data* md) const {
    const int rc = run(text, start, 0, md);
    if (rc < 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    const uint32_t pairs = pcre2_get_ovector_count(md);
    auto span_of = [&](uint32_t g) -> std::optional<Span> {
      if (g >= pairs || g >= static_cast<uint32_t>(rc) || ov[2 * g] == PCRE2_UNSET) return std::nullopt;
      return Span{ov[2 * g], ov[2 * g + 1]};
    };
    Match m;
    m.groups.resize(capture_count + 1);
    m.groups[0] = span_of(0);
    for (uint32_t k = 0; k < capture_count; ++k) {
      // Copies of a group stand in pattern order; the last one that took
      // part holds the last iteration.
      for (auto it = groups[k].rbegin(); it != groups[k].rend(); ++it) {
        if (auto span = span_of(*it)) {
          m.groups[k + 1] = span;
          break;
        }
      }
    }
    if (!m.groups[0] || m.groups[0]->end < m.groups[0]->begin) return std::nullopt;
    return m;
  }

  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match_data() const {
    return std::unique_ptr<pcre2_match_data, MatchDataDeleter>(pcre2_match_data_create_from_pattern(code, nullptr));
  }
};

Pattern::Pattern(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;
Pattern::~Pattern() = default;

namespace {

// Compiles a pattern for good: the Impl is never changed afterwards, so one
// can serve any number of Patterns on any number of threads. nullptr when
// the pattern is not in the dialect or does not compile.
std::shared_ptr<const Pattern::Impl> compile_impl(std::string_view pattern, bool case_insensitive) {
  Translator translator(pattern, case_insensitive);
  std::optional<std::string> translated = translator.run();
  if (!translated) return nullptr;

  pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
  if (cctx == nullptr) return nullptr;
  pcre2_set_newline(cctx, PCRE2_NEWLINE_LF);
  pcre2_set_bsr(cctx, PCRE2_BSR_UNICODE);

  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C |
                     PCRE2_MATCH_INVALID_UTF;
  if (case_insensitive) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated->data()), translated->size(), options,
                                   &error, &error_offset, cctx);
  pcre2_compile_context_free(cctx);
  if (code == nullptr) return nullptr;

  auto impl = std::make_shared<Pattern::Impl>();
  impl->code = code;
  impl->groups = translator.group_map();
  impl->capture_count = static_cast<uint32_t>(impl->groups.size());
  impl->callouts = translator.callout_groups();
  // JIT code for both kinds of search where the platform has it (the
  // interpreter otherwise), made now: PCRE2 does not allow adding JIT code
  // to a pattern that another thread may be matching with.
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
  return impl;
}

// Compiled patterns by source, so that running the same configuration again
// (every compression does) costs no compiling. The shipped vocabulary
// compiles about 200 patterns, a few MB with their JIT code; when the cache
// holds far more, the configuration has been edited several times, and the
// cache starts over rather than keep old versions' code for good. Patterns
// already handed out keep their compiled code alive.
class CompiledCache {
 public:
  std::shared_ptr<const Pattern::Impl> get(std::string_view pattern, bool case_insensitive) {
    std::string key;
    key.reserve(pattern.size() + 1);
    key += case_insensitive ? 'i' : '-';
    key += pattern;
    {
      const std::lock_guard lock(mutex_);
      if (const auto it = entries_.find(key); it != entries_.end()) return it->second;
    }
    // Compiled outside the lock; two threads compiling the same pattern at
    // once both get a working result.
    std::shared_ptr<const Pattern::Impl> impl = compile_impl(pattern, case_insensitive);
    const std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_.emplace(std::move(key), impl);
    return impl;
  }

 private:
  static constexpr std::size_t kMaxEntries = 1024;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Pattern::Impl>> entries_;
};

CompiledCache& compiled_cache() {
  static CompiledCache* const cache = new CompiledCache;  // lives as long as the process
  return *cache;
}

}  // namespace

std::optional<Pattern> Pattern::compile(std::string_view pattern, bool case_insensitive) {
  std::shared_ptr<const Impl> impl = compiled_cache().get(pattern, case_insensitive);
  if (!impl) return std::nullopt;
  return Pattern(std::move(impl));
}

std::optional<Match> Pattern::find(std::string_view text, std::size_t start) const {
  if (!impl_ || start > text.size()) return std::nullopt;
  // A start inside a character moves on to the next character.
  start = text::char_start_from(text, start);
  auto md = impl_->match_data();
  if (!md) return std::nullopt;
  return impl_->match_at(text, start, md.get());
}

std::optional<OpenMatch> Pattern::find_open(std::string_view text, std::size_t start) const {
  if (!impl_ || start > text.size()) return std::nullopt;
  start = text::char_start_from(text, start);
  const OpenMatch unknown{true, Span{start, text.size()}};
  auto md = impl_->match_data();
  if (!md) return unknown;
  // Hard partial matching reports an attempt as soon as it needs to look
  // past the end, before any complete match it might still find.
  const int rc = impl_->run(text, start, PCRE2_PARTIAL_HARD, md.get());
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
  if (rc == PCRE2_ERROR_PARTIAL) return OpenMatch{true, Span{ov[0], text.size()}};
  if (rc < 0 || ov[1] < ov[0]) return unknown;
  return OpenMatch{false, Span{ov[0], ov[1]}};
}

bool Pattern::matches(std::string_view text) const { return find(text).has_value(); }

std::vector<Match> Pattern::find_all(std::string_view text) const {
  std::vector<Match> all;
  if (!impl_) return all;
  auto md = impl_->match_data();
  if (!md) return all;
  std::size_t start = 0;
  std::optional<std::size_t> last_end;
  while (start <= text.size()) {
    std::optional<Match> m = impl_->match_at(text, start, md.get());
    if (!m) break;
    const Span s = m->span();
    if (s.begin == s.end && last_end && s.begin == *last_end) {
      // An empty match right where the previous one ended does not count:
      // search again one character further on.
      if (s.begin >= text.size()) break;
      char32_t c = 0;
      start = s.begin + text::decode_char(text, s.begin, &c);
      continue;
    }
    last_end = s.end;
    start = s.end;
    all.push_back(std::move(*m));
    if (s.begin == s.end) {
      // The next search starts at the same place; the rule above moves it.
      continue;
    }
  }
  return all;
}

namespace {

void append_replacement(std::string& out, std::string_view text, const Match& m, std::string_view replacement,
                        Substitution how) {
  if (how == Substitution::literal) {
    out.append(replacement);
    return;
  }
  if (m.groups.size() > 1 && m.groups[1]) out.append(text.substr(m.groups[1]->begin, m.groups[1]->end - m.groups[1]->begin));
}

}  // namespace

std::string Pattern::replace_first(std::string_view text, std::string_view replacement, Substitution how) const {
  const std::optional<Match> m = find(text);
  if (!m) return std::string(text);
  std::string out(text.substr(0, m->span().begin));
  append_replacement(out, text, *m, replacement, how);
  out.append(text.substr(m->span().end));
  return out;
}

std::string Pattern::replace_all(std::string_view text, std::string_view replacement, Substitution how) const {
  const std::vector<Match> all = find_all(text);
  if (all.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Match& m : all) {
    out.append(text.substr(copied, m.span().begin - copied));
    append_replacement(out, text, m, replacement, how);
    copied = m.span().end;
  }
  out.append(text.substr(copied));
  return out;
}

std::string escape(std::string_view text) {
  static constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$#&-~";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace tavrin::regex

#include "engine/code_guard.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/regex.h"
#include "text/unicode_text.h"

namespace tavrin::code_guard {
namespace {

// "[\s\S]" is the portable spelling of "any character, line breaks
// included"; the engine's own spelling is the dot with the s flag.
std::string rewrite_any_character(std::string_view pattern) {
  constexpr std::string_view kPortable = "[\\s\\S]";
  constexpr std::string_view kNative = "(?s:.)";
  std::string out;
  out.reserve(pattern.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = pattern.find(kPortable, pos);
    if (hit == std::string_view::npos) break;
    out.append(pattern.substr(pos, hit - pos));
    out.append(kNative);
    pos = hit + kPortable.size();
  }
  out.append(pattern.substr(pos));
  return out;
}

std::string make_placeholder(const CodeGuardConfig& section, std::size_t number) {
  return section.placeholder_prefix + std::to_string(number) + section.placeholder_suffix;
}

// The working text and where the placeholders made so far stand in it,
// in text order.
struct Working {
  std::string text;
  std::vector<regex::Span> placeholders;
};

// Applies one compiled entry to the working text: finds the leftmost
// match, cuts it out, and searches the rebuilt text again from its start,
// until nothing more matches.
//
// Searching again from the start matters: once a piece is cut out, text
// before it can match where it could not before ("a `` b `c d`": after
// "` b `" is cut, the backtick before it pairs with the one before "c").
// To keep the cost linear the search does not really start over. The text
// before a cut is unchanged, so an attempt that starts there can only come
// out differently if it looked at the cut; partial matching of the text up
// to the cut tells which attempts did, and the search starts again at the
// first of them.
//
// Three kinds of match are passed over (the search goes on one character
// further), since cutting them would loop for ever or lose text: an empty
// match, a match made of placeholders only (the rebuilt text would offer
// it again), and a match that takes part of a placeholder but not all of
// it (neither piece could be restored). A match may hold earlier
// placeholders whole: its segment then nests them, and restore puts them
// back inside it.
//
// The working text is kept as `out_` (rebuilt up to the last cut or a
// little beyond) followed by the entry's input from `pos_` on.
class EntryRun {
 public:
  EntryRun(const regex::Pattern& pattern, const Working& in, const CodeGuardConfig& section, std::size_t& counter,
           std::map<std::string, std::string>& segments)
      : pattern_(pattern), in_(in), section_(section), counter_(counter), segments_(segments) {
    out_.reserve(in.text.size());
  }

  Working run() && {
    // Earlier cuts, each with where the search started again after it; the
    // cuts stand in increasing order. No attempt before such a restart
    // looked as far as its cut.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    std::size_t from = 0;
    while (const std::optional<regex::Span> match = find_from(from)) {
      if (match->end == match->begin || !cuttable(*match)) {
        if (match->begin >= size()) break;
        from = after_char_at(match->begin);
        continue;
      }
      build_up_to(match->end);
      // An attempt before the restart of an earlier cut at or before this
      // one looked at neither cut; the attempts after it are checked.
      while (!cuts.empty() && cuts.back().first > match->begin) cuts.pop_back();
      from = first_attempt_reaching(cuts.empty() ? 0 : cuts.back().second, match->begin);
      cuts.emplace_back(match->begin, from);
      cut(*match);
    }
    build_up_to(size());
    return Working{std::move(out_), std::move(placeholders_)};
  }

 private:
  static constexpr std::size_t kFirstWindow = 256;

  [[nodiscard]] std::string_view rest() const { return std::string_view(in_.text).substr(pos_); }
  [[nodiscard]] std::size_t size() const { return out_.size() + rest().size(); }

  // The working text's position `at` in the entry's input (at >= out_.size()).
  [[nodiscard]] std::size_t input_position(std::size_t at) const { return pos_ + (at - out_.size()); }

  [[nodiscard]] std::size_t after_char_at(std::size_t at) const {
    char32_t ignored = 0;
    if (at < out_.size()) return at + text::decode_char(out_, at, &ignored);
    return at + text::decode_char(in_.text, input_position(at), &ignored);
  }

  // The leftmost match in the working text at or after `from`.
  std::optional<regex::Span> find_from(std::size_t from) {
    std::size_t window = kFirstWindow;
    while (true) {
      const std::size_t built = out_.size();
      if (from > built || (built == 0 && pos_ == 0)) {
        // From here on the working text is the input itself, including the
        // character before `from` that \b looks at.
        const auto match = pattern_.find(in_.text, input_position(from));
        if (!match) return std::nullopt;
        return regex::Span{match->span().begin - pos_ + built, match->span().end - pos_ + built};
      }
      // The attempt may run through the rebuilt part: search a copy of its
      // tail and some input, as long as an attempt there needs more.
      const std::size_t lo = text::char_start_before(out_, from);
      const std::size_t take = text::char_start_from(rest(), std::min(window, rest().size()));
      std::string piece = out_.substr(lo);
      piece.append(rest().substr(0, take));
      if (take == rest().size()) {
        const auto match = pattern_.find(piece, from - lo);
        if (!match) return std::nullopt;
        return regex::Span{match->span().begin + lo, match->span().end + lo};
      }
      const std::optional<regex::OpenMatch> open = pattern_.find_open(piece, from - lo);
      if (!open) {
        from = lo + piece.size();  // every attempt before the end of the piece fails
        continue;
      }
      if (!open->undecided) return regex::Span{open->span.begin + lo, open->span.end + lo};
      if (open->span.begin + lo > built) {
        from = open->span.begin + lo;
      } else {
        window *= 2;
      }
    }
  }

  // False when cutting `span` out would cut through a placeholder or would
  // cut nothing but placeholders.
  [[nodiscard]] bool cuttable(regex::Span span) const {
    std::size_t covered = 0;
    const auto inside = [&](std::size_t begin, std::size_t end) {
      if (end <= span.begin || begin >= span.end) return true;
      if (begin < span.begin || end > span.end) return false;
      covered += end - begin;
      return true;
    };
    auto it = std::lower_bound(placeholders_.begin(), placeholders_.end(), span.begin,
                               [](const regex::Span& p, std::size_t at) { return p.end <= at; });
    for (; it != placeholders_.end() && it->begin < span.end; ++it) {
      if (!inside(it->begin, it->end)) return false;
    }
    for (std::size_t i = next_input_placeholder_; i < in_.placeholders.size(); ++i) {
      const regex::Span& p = in_.placeholders[i];
      const std::size_t begin = p.begin - pos_ + out_.size();
      if (begin >= span.end) break;
      if (!inside(begin, begin + (p.end - p.begin))) return false;
    }
    return covered < span.end - span.begin;
  }

  // Moves the working text up to `end` into out_.
  void build_up_to(std::size_t end) {
    if (end <= out_.size()) return;
    const std::size_t until = input_position(end);
    for (; next_input_placeholder_ < in_.placeholders.size() &&
           in_.placeholders[next_input_placeholder_].end <= until;
         ++next_input_placeholder_) {
      const regex::Span& p = in_.placeholders[next_input_placeholder_];
      const std::size_t begin = out_.size() + (p.begin - pos_);
      placeholders_.push_back({begin, begin + (p.end - p.begin)});
    }
    out_.append(in_.text, pos_, until - pos_);
    pos_ = until;
  }

  // Where the search must start again after a cut at `cut_at`: the first
  // attempt at or after `from` that looked at the cut (or beyond), else the
  // cut itself. Attempts that match before the cut were passed over, and
  // still are.
  [[nodiscard]] std::size_t first_attempt_reaching(std::size_t from, std::size_t cut_at) const {
    const std::string_view before(out_.data(), cut_at);
    for (std::size_t at = from; at < cut_at;) {
      const std::optional<regex::OpenMatch> open = pattern_.find_open(before, at);
      if (!open || open->span.begin >= cut_at) break;
      if (open->undecided) return open->span.begin;
      char32_t ignored = 0;
      at = open->span.begin + text::decode_char(before, open->span.begin, &ignored);
    }
    return cut_at;
  }

  void cut(regex::Span span) {
    std::string placeholder = make_placeholder(section_, counter_++);
    const auto first = std::lower_bound(placeholders_.begin(), placeholders_.end(), span.begin,
                                        [](const regex::Span& p, std::size_t at) { return p.begin < at; });
    auto last = first;
    while (last != placeholders_.end() && last->end <= span.end) ++last;  // nested in the segment
    const std::ptrdiff_t shift =
        static_cast<std::ptrdiff_t>(placeholder.size()) - static_cast<std::ptrdiff_t>(span.end - span.begin);
    for (auto it = last; it != placeholders_.end(); ++it) {
      it->begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(it->begin) + shift);
      it->end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(it->end) + shift);
    }
    const auto at = placeholders_.erase(first, last);
    placeholders_.insert(at, regex::Span{span.begin, span.begin + placeholder.size()});
    std::string segment = out_.substr(span.begin, span.end - span.begin);
    out_.replace(span.begin, span.end - span.begin, placeholder);
    segments_.insert_or_assign(std::move(placeholder), std::move(segment));
  }

  const regex::Pattern& pattern_;
  const Working& in_;
  const CodeGuardConfig& section_;
  std::size_t& counter_;
  std::map<std::string, std::string>& segments_;
  std::string out_;
  std::vector<regex::Span> placeholders_;  // in out_, in text order
  std::size_t pos_ = 0;                     // the input from here on follows out_
  std::size_t next_input_placeholder_ = 0;  // first placeholder of the input not yet in out_
};

// Placeholders ordered oldest first: a longer key has more digits, and keys
// of the same length compare as their numbers do, since they share the
// prefix and the suffix. The same order is well defined for any map.
bool older(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Puts segments back in one scan of the text instead of one scan per
// placeholder, newest placeholder first: where two could match at the same
// place ("P1" and "P10" with an empty suffix) the newer, longer one wins,
// and a segment that holds older placeholders (a later pattern matched
// across an earlier placeholder) has them put back inside it, while newer
// placeholders inside it stay as they are. This is what replacing every
// occurrence of each placeholder, newest first, gives, except where such a
// replacement would make a new placeholder out of a segment's edge and the
// text beside it; since protect never cuts through a placeholder, that can
// only happen when the user's own text holds pieces of placeholders.
class Restorer {
 public:
  explicit Restorer(const std::map<std::string, std::string>& segments) {
    keys_.reserve(segments.size());
    for (const auto& entry : segments) {
      if (!entry.first.empty()) keys_.push_back(&entry);
    }
    std::sort(keys_.begin(), keys_.end(), [](const auto* a, const auto* b) { return older(a->first, b->first); });
    for (std::size_t rank = 0; rank < keys_.size(); ++rank) {
      const std::string& key = keys_[rank]->first;
      rank_of_.emplace(std::string_view(key), rank);
      first_bytes_[static_cast<unsigned char>(key[0])] = true;
      if (std::find(lengths_.begin(), lengths_.end(), key.size()) == lengths_.end()) lengths_.push_back(key.size());
    }
    std::sort(lengths_.begin(), lengths_.end(), std::greater<>());
    // Oldest first, so that every segment is restored with the older
    // placeholders already expanded.
    expanded_.reserve(keys_.size());
    for (std::size_t rank = 0; rank < keys_.size(); ++rank) {
      expanded_.push_back(expand(keys_[rank]->second, rank));
    }
  }

  [[nodiscard]] std::string run(std::string_view text) const { return expand(text, keys_.size()); }

 private:
  // `text` with every placeholder of rank below `limit` replaced.
  [[nodiscard]] std::string expand(std::string_view text, std::size_t limit) const {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      if (!first_bytes_[static_cast<unsigned char>(text[pos])]) {
        ++pos;
        continue;
      }
      const std::size_t rank = rank_at(text, pos, limit);
      if (rank == kNone) {
        ++pos;
        continue;
      }
      out.append(text.substr(copied, pos - copied));
      out.append(expanded_[rank]);
      pos += keys_[rank]->first.size();
      copied = pos;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
  }

  // The newest placeholder of rank below `limit` that starts at `pos`.
  [[nodiscard]] std::size_t rank_at(std::string_view text, std::size_t pos, std::size_t limit) const {
    for (const std::size_t length : lengths_) {
      if (length > text.size() - pos) continue;
      const auto it = rank_of_.find(text.substr(pos, length));
      if (it != rank_of_.end() && it->second < limit) return it->second;
    }
    return kNone;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<const std::pair<const std::string, std::string>*> keys_;
  std::unordered_map<std::string_view, std::size_t> rank_of_;
  std::array<bool, 256> first_bytes_{};
  std::vector<std::size_t> lengths_;  // longest first
  std::vector<std::string> expanded_;
};

}  // namespace

std::optional<regex::Pattern> compile_block_pattern(std::string_view entry) {
  return regex::Pattern::compile(rewrite_any_character(entry));
}

ProtectedText protect(std::string_view text, const CodeGuardConfig& section) {
  ProtectedText result;
  Working working{std::string(text), {}};
  std::size_t counter = 0;
  for (const std::string& entry : section.block_patterns) {
    const auto pattern = compile_block_pattern(entry);
    if (!pattern) continue;  // a pattern that does not compile is passed over silently
    working = EntryRun(*pattern, working, section, counter, result.segments).run();
  }
  result.text = std::move(working.text);
  return result;
}

std::string restore(std::string_view text, const std::map<std::string, std::string>& segments) {
  if (segments.empty()) return std::string(text);
  return Restorer(segments).run(text);
}

}  // namespace tavrin::code_guard

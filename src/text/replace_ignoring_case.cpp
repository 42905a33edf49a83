#include "text/replace_ignoring_case.h"

#include <unicode/uchar.h>

#include <vector>

#include "text/unicode_text.h"

namespace tavrin::text {
namespace {

constexpr char32_t kCapitalSigma = 0x03A3;

// Knuth-Morris-Pratt: the search never looks at a byte twice, so the whole
// replacement stays linear however many occurrences there are.
class PhraseSearcher {
 public:
  explicit PhraseSearcher(std::string_view needle) : needle_(needle), fail_(needle.size() + 1, 0) {
    std::size_t k = 0;
    for (std::size_t i = 1; i < needle_.size(); ++i) {
      while (k > 0 && needle_[i] != needle_[k]) k = fail_[k];
      if (needle_[i] == needle_[k]) ++k;
      fail_[i + 1] = k;
    }
  }

  // First occurrence of the needle in hay[from..], or npos.
  [[nodiscard]] std::size_t find(std::string_view hay, std::size_t from) const {
    std::size_t k = 0;
    for (std::size_t i = from; i < hay.size(); ++i) {
      while (k > 0 && hay[i] != needle_[k]) k = fail_[k];
      if (hay[i] == needle_[k]) ++k;
      if (k == needle_.size()) return i + 1 - k;
    }
    return std::string_view::npos;
  }

 private:
  std::string_view needle_;
  std::vector<std::size_t> fail_;
};

bool is_case_ignorable(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE) != 0;
}

}  // namespace

// How this keeps the result of the step-by-step definition (lower-case the
// rest anew after every occurrence) while lower-casing the text only once:
//
// Full lower-casing maps each character on its own, except for the final
// form of capital sigma, which looks at the cased letters before and after
// it. Cutting the text at the start of a rest removes only the context
// before it, so the lower-case form of a rest equals the tail of the whole
// text's form with one possible exception: a capital sigma that is the first
// character of the rest that is not case-ignorable has no cased letter
// before it in the rest and becomes the non-final sigma. Final and non-final
// sigma have the same length, so patching that one character in place keeps
// every offset valid; the patch also stays right for every later rest that
// still contains the sigma, because such a rest starts inside the same run of
// case-ignorable characters.
//
// A match that begins or ends inside the lower-case form of one original
// character (U+0130 becomes "i" plus a combining dot) takes that character
// whole: the span is the shortest run of whole original characters whose
// lower-case form contains the occurrence, so no character is ever cut.
std::string replace_ignoring_case(std::string_view text, std::string_view phrase, std::string_view replacement) {
  if (phrase.empty() || text.empty()) return std::string(text);
  const std::string needle = to_lower(phrase);
  if (needle.empty()) return std::string(text);

  LowerCaseForm lower = lower_case_form(text);
  const PhraseSearcher searcher(needle);

  std::size_t found = searcher.find(lower.text, 0);
  if (found == std::string::npos) return std::string(text);

  std::string result;
  result.reserve(text.size());
  std::size_t rest = 0;      // start of the rest in the original
  std::size_t rest_low = 0;  // start of the rest's form in `lower.text`
  std::size_t leader = 0;    // first character at or after `rest` that is not case-ignorable
  bool leader_known = false;
  bool leader_checked = false;  // the sigma patch for `leader` was looked at

  while (found != std::string::npos) {
    const std::size_t match_end_low = found + needle.size();
    const std::size_t span_begin = lower.origin[found];
    std::size_t span_end = lower.origin[match_end_low - 1];
    char32_t c = 0;
    span_end += decode_char(text, span_end, &c);

    result.append(text.substr(rest, span_begin - rest));
    result.append(replacement);
    rest = span_end;
    if (rest >= text.size()) break;

    while (rest_low < lower.text.size() && lower.origin[rest_low] < rest) ++rest_low;

    if (!leader_known || leader < rest) {
      leader = rest;
      while (leader < text.size()) {
        const std::size_t len = decode_char(text, leader, &c);
        if (!is_case_ignorable(c)) break;
        leader += len;
      }
      leader_known = true;
      leader_checked = false;
    }
    if (!leader_checked && leader < text.size()) {
      leader_checked = true;
      const std::size_t len = decode_char(text, leader, &c);
      if (c == kCapitalSigma && len == 2) {
        // Its lower-case bytes start at the first position mapped to it.
        std::size_t pos = rest_low;
        while (pos < lower.text.size() && lower.origin[pos] < leader) ++pos;
        // U+03C2 (final) and U+03C3 differ only in the last byte.
        if (pos + 1 < lower.text.size() && lower.text[pos] == '\xCF' && lower.text[pos + 1] == '\x82') {
          lower.text[pos + 1] = '\x83';
        }
      }
    }
    found = searcher.find(lower.text, rest_low);
  }
  if (rest < text.size()) result.append(text.substr(rest));
  return result;
}

}  // namespace tavrin::text

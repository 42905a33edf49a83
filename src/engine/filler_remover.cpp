#include "engine/filler_remover.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/replace_ignoring_case.h"
#include "text/unicode_text.h"

namespace tavrin {
namespace {

// The characters dropped after a leading phrase: line feed, space and four
// punctuation marks. Tab, carriage return, "?" and ";" stay on purpose.
bool is_separator(char c) {
  return c == '\n' || c == ' ' || c == '!' || c == ',' || c == '.' || c == ':';
}

// Finds a byte string left to right, in time linear in the text whatever
// the text and the needle (a run of "a" against "aaab" included).
//
// With SSE2 it tests sixteen positions at a time for two bytes of the needle
// and compares the whole needle only where both are in place, which is what
// makes hundreds of phrases over a large text cheap. The two bytes are the
// needle's rarest in English text: the vocabulary's phrases mostly begin and
// end with a space, and testing for those would stop at nearly every word.
// Should those comparisons add up to more than a few times the text (texts
// built to defeat the filter), it goes on with Knuth-Morris-Pratt, which
// never looks at a byte more than twice; KMP also serves on other processors,
// jumping with memchr to each candidate first byte.
class Searcher {
 public:
  explicit Searcher(std::string_view needle) : needle_(needle), fail_(needle.size(), 0) {
    for (std::size_t i = 1, k = 0; i < needle_.size(); ++i) {
      while (k > 0 && needle_[i] != needle_[k]) k = fail_[k - 1];
      if (needle_[i] == needle_[k]) ++k;
      fail_[i] = k;
    }
    pick_rare_bytes();
  }

  // The first occurrence in hay[from..] (the needle is not empty), or npos.
  [[nodiscard]] std::size_t find(std::string_view hay, std::size_t from) const {
    if (from > hay.size() || hay.size() - from < needle_.size()) return std::string_view::npos;
#if defined(__SSE2__)
    if (needle_.size() >= 2) return find_wide(hay, from);
#endif
    return find_kmp(hay, from);
  }

 private:
  [[nodiscard]] std::size_t find_kmp(std::string_view hay, std::size_t from) const {
    const std::size_t m = needle_.size();
    const char* const data = hay.data();
    const std::size_t n = hay.size();
    std::size_t i = from;
    std::size_t k = 0;  // bytes of the needle matched so far
    while (i < n) {
      if (k == 0) {
        const void* hit = std::memchr(data + i, needle_[0], n - i);
        if (hit == nullptr) return std::string_view::npos;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - data) + 1;
        k = 1;
      } else {
        while (k > 0 && data[i] != needle_[k]) k = fail_[k - 1];
        if (data[i] == needle_[k]) ++k;
        ++i;
      }
      if (k == m) return i - m;
    }
    return std::string_view::npos;
  }

#if defined(__SSE2__)
  [[nodiscard]] std::size_t find_wide(std::string_view hay, std::size_t from) const {
    const std::size_t m = needle_.size();
    const char* const data = hay.data();
    const std::size_t n = hay.size();
    const __m128i one = _mm_set1_epi8(needle_[rare_[0]]);
    const __m128i two = _mm_set1_epi8(needle_[rare_[1]]);
    const std::size_t budget = 4 * (n - from) + 1024;
    std::size_t work = 0;
    std::size_t i = from;
    // Every load of a block and every needle compared there stays inside the
    // text: both end at most at i + m + 14.
    while (i + m + 15 <= n) {
      const __m128i at_one = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + rare_[0]));
      const __m128i at_two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + rare_[1]));
      auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(at_one, one), _mm_cmpeq_epi8(at_two, two))));
      while (mask != 0) {
        const std::size_t pos = i + static_cast<std::size_t>(__builtin_ctz(mask));
        if (std::memcmp(data + pos, needle_.data(), m) == 0) return pos;
        work += m;
        mask &= mask - 1;
      }
      i += 16;
      if (work > budget) break;
    }
    return find_kmp(hay, i);
  }
#endif

  // How common a byte is in English prose, roughly: space first, then the
  // letters in their usual order of frequency; anything else is rare.
  static int commonness(char c) {
    static constexpr std::array<std::uint8_t, 256> kCommonness = [] {
      constexpr std::string_view kByFrequency = " etaoinsrhldcumfpgwybvkxjqz";
      std::array<std::uint8_t, 256> table{};
      for (std::size_t rank = 0; rank < kByFrequency.size(); ++rank) {
        const auto common = static_cast<std::uint8_t>(kByFrequency.size() - rank);
        const char c = kByFrequency[rank];
        table[static_cast<unsigned char>(c)] = common;
        if (c >= 'a' && c <= 'z') table[static_cast<unsigned char>(c - 'a' + 'A')] = common;
      }
      return table;
    }();
    return kCommonness[static_cast<unsigned char>(c)];
  }

  // Two distinct positions of the needle holding its rarest bytes (the
  // earlier one on a tie), in increasing order.
  void pick_rare_bytes() {
    if (needle_.size() < 2) return;
    std::size_t first = 0;  // the rarest so far
    std::size_t second = 1;  // the next rarest
    int first_commonness = commonness(needle_[0]);
    int second_commonness = commonness(needle_[1]);
    if (second_commonness < first_commonness) {
      std::swap(first, second);
      std::swap(first_commonness, second_commonness);
    }
    for (std::size_t k = 2; k < needle_.size(); ++k) {
      const int c = commonness(needle_[k]);
      if (c < first_commonness) {
        second = first;
        second_commonness = first_commonness;
        first = k;
        first_commonness = c;
      } else if (c < second_commonness) {
        second = k;
        second_commonness = c;
      }
    }
    rare_[0] = std::min(first, second);
    rare_[1] = std::max(first, second);
  }

  std::string_view needle_;
  std::vector<std::size_t> fail_;
  std::size_t rare_[2] = {0, 1};
};

constexpr char32_t kCapitalSigma = 0x03A3;

// True when the lower-case form lines up with the text byte for byte: the
// text is well-formed, and every character lower-cases to one character of
// the same byte length that depends on nothing around it (the capital sigma
// alone depends on its neighbours). Then a match found in the form is the
// same span of the text, and the form of a spliced text is the splice of the
// forms, so an edit needs no new case mapping of the whole text. Nearly all
// text lines up; U+0130, the Kelvin sign and capital sigma are examples that
// do not.
bool lines_up(std::string_view text, const text::LowerCaseForm& form) {
  if (form.text.size() != text.size() || !text::is_valid_utf8(text)) return false;
  std::size_t s = 0;
  while (s < text.size()) {
    if (static_cast<unsigned char>(text[s]) < 0x80) {  // the common case, checked without decoding
      if (static_cast<unsigned char>(form.text[s]) >= 0x80 || form.origin[s] != s) return false;
      ++s;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = text::decode_char(text, s, &c);
    if (c == kCapitalSigma) return false;
    char32_t lower = 0;
    if (text::decode_char(form.text, s, &lower) != length) return false;
    for (std::size_t k = s; k < s + length; ++k) {
      if (form.origin[k] != s) return false;
    }
    s += length;
  }
  return true;
}

// Where in the original text the character ends that produced byte
// `lowered_end - 1` of its lower-case form. A match that ends inside the
// expansion of one character (the "i" of U+0130's "i" plus combining dot)
// takes that whole character, as replace_ignoring_case does, so nothing is
// ever cut in two.
std::size_t original_end(const text::LowerCaseForm& form, std::size_t lowered_end) {
  if (lowered_end == 0) return 0;
  const std::size_t last = form.origin[lowered_end - 1];
  std::size_t j = lowered_end;
  while (form.origin[j] == last) ++j;  // origin.back() is the text's size, > last
  return form.origin[j];
}

// Below this size a scan of the form costs about as much as probing a filter
// (measured with the shipped vocabulary, whose phrases mostly begin and end
// with a space and so make the scan stop at many places).
constexpr std::size_t kGramFilterMinBytes = 256;
constexpr std::size_t kGramBytes = 4;

std::uint32_t gram_at(const char* p) {
  std::uint32_t g = 0;
  std::memcpy(&g, p, kGramBytes);
  return g;
}

std::size_t gram_bit(std::uint32_t gram, unsigned shift) {
  return static_cast<std::size_t>((gram * 0x9E3779B1u) >> shift);  // Fibonacci hashing
}

}  // namespace

void CaselessText::know_form() {
  if (form_ != Form::unknown) return;
  text::LowerCaseForm form = text::lower_case_form(text_);
  form_ = lines_up(text_, form) ? Form::aligned : Form::general;
  lower_ = std::move(form.text);
  grams_.clear();
  if (lower_.size() >= kGramFilterMinBytes) {
    // About eight bits per piece of text keeps false hits rare, and a phrase
    // needs all of its pieces to hit.
    unsigned log2_bits = 12;
    while (log2_bits < 26 && (std::size_t{1} << log2_bits) < lower_.size() * 8) ++log2_bits;
    grams_.assign((std::size_t{1} << log2_bits) / 64, 0);
    gram_shift_ = 32 - log2_bits;
    add_grams(0, lower_.size());
  }
}

void CaselessText::add_grams(std::size_t begin, std::size_t end) {
  if (grams_.empty() || lower_.size() < kGramBytes) return;
  const std::size_t last_start = lower_.size() - kGramBytes;
  for (std::size_t i = begin; i < end && i <= last_start; ++i) {
    const std::size_t bit = gram_bit(gram_at(lower_.data() + i), gram_shift_);
    grams_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

bool CaselessText::may_contain(std::string_view lowered_phrase) const {
  if (grams_.empty() || lowered_phrase.size() < kGramBytes) return true;
  for (std::size_t i = 0; i + kGramBytes <= lowered_phrase.size(); ++i) {
    const std::size_t bit = gram_bit(gram_at(lowered_phrase.data() + i), gram_shift_);
    if ((grams_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  }
  return true;
}

void CaselessText::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  forget_form();
}

void CaselessText::replace(std::string_view phrase, std::string_view replacement) {
  if (phrase.empty() || text_.empty()) return;
  const std::string p = text::to_lower(phrase);
  if (p.empty()) return;
  know_form();
  // The test that opens replace_ignoring_case, made on the kept form: most
  // entries of a vocabulary are absent from any one prompt.
  if (!may_contain(p)) return;
  const Searcher searcher(p);
  std::size_t found = searcher.find(lower_, 0);
  if (found == std::string::npos) return;

  if (form_ == Form::aligned && text::is_valid_utf8(phrase)) {
    const text::LowerCaseForm inserted = text::lower_case_form(replacement);
    if (lines_up(replacement, inserted)) {
      // With everything lined up, the lower-case form of each rest is the
      // tail of the kept form and every match is the same span of the text:
      // this is replace_ignoring_case's loop, done on both strings at once.
      // Built in the spare buffers, whose memory is reused edit after edit.
      std::string& new_text = spare_text_;
      std::string& new_lower = spare_lower_;
      new_text.clear();
      new_lower.clear();
      std::vector<std::size_t> seams;  // where each replacement starts in the new form
      std::size_t pos = 0;
      while (found != std::string::npos) {
        new_text.append(text_, pos, found - pos);
        new_lower.append(lower_, pos, found - pos);
        seams.push_back(new_lower.size());
        new_text.append(replacement);
        new_lower.append(inserted.text);
        pos = found + p.size();
        found = searcher.find(lower_, pos);
      }
      new_text.append(text_, pos);
      new_lower.append(lower_, pos);
      text_.swap(new_text);
      lower_.swap(new_lower);
      // Every new piece overlaps a replacement or the bytes just before it;
      // the others were pieces of the old form and are in the filter already.
      for (const std::size_t seam : seams) {
        add_grams(seam >= kGramBytes - 1 ? seam - (kGramBytes - 1) : 0, seam + inserted.text.size());
      }
      return;
    }
  }
  set_text(text::replace_ignoring_case(text_, phrase, replacement));
}

void CaselessText::replace_all(const PairList& pairs) {
  for (const auto& [phrase, replacement] : pairs) replace(phrase, replacement);
}

void CaselessText::remove_all(const StringList& phrases) {
  for (const auto& phrase : phrases) remove(phrase);
}

void CaselessText::strip_leading_phrase(const StringList& phrases) {
  // Longest first by bytes as written; equal lengths keep their list order.
  std::vector<const std::string*> order;
  order.reserve(phrases.size());
  for (const auto& phrase : phrases) order.push_back(&phrase);
  std::stable_sort(order.begin(), order.end(),
                   [](const std::string* a, const std::string* b) { return a->size() > b->size(); });

  know_form();
  for (const std::string* phrase : order) {
    const std::string p = text::to_lower(*phrase);
    if (!lower_.starts_with(p)) continue;

    const bool aligned = form_ == Form::aligned && text::is_valid_utf8(*phrase);
    const std::size_t cut = aligned ? p.size() : original_end(text::lower_case_form(text_), p.size());
    std::size_t start = cut;
    while (start < text_.size() && is_separator(text_[start])) ++start;
    if (start == text_.size()) {
      set_text({});
      return;
    }
    std::size_t first_length = 0;
    std::string first = text::upper_case_char(text_, start, &first_length);
    const std::size_t rest = start + first_length;
    if (aligned) {
      const text::LowerCaseForm first_form = text::lower_case_form(first);
      if (lines_up(first, first_form)) {
        std::string new_lower = first_form.text;
        new_lower.append(lower_, rest);
        first.append(text_, rest);
        text_.swap(first);
        lower_.swap(new_lower);
        add_grams(0, first_form.text.size());
        return;
      }
    }
    first.append(text_, rest);
    set_text(std::move(first));
    return;
  }
}

namespace filler_remover {

std::string strip_leading_phrase(std::string_view text, const StringList& phrases) {
  CaselessText t(text);
  t.strip_leading_phrase(phrases);
  return std::move(t).take();
}

std::string run(std::string_view text, const FillerRemoverConfig& section) {
  // strip_greeting_addressee is read from the file but changes nothing.
  CaselessText t(text);
  t.strip_leading_phrase(section.greeting_phrases);
  t.strip_leading_phrase(section.filler_openers);
  t.strip_leading_phrase(section.affirmation_phrases);
  t.strip_leading_phrase(section.meta_commentary);
  t.remove_all(section.politeness_wrappers);
  // Meta-commentary acts twice: once at the start, with the separators
  // after it and a capital, and then wherever it stands, as it is.
  t.remove_all(section.meta_commentary);
  t.remove_all(section.aggression_softeners);
  return std::move(t).take();
}

}  // namespace filler_remover
}  // namespace tavrin

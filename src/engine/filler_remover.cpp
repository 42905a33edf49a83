#include "engine/filler_remover.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "text/replace_ignoring_case.h"
#include "text/unicode_text.h"

namespace tavrin {
namespace {

// The characters dropped after a leading phrase: line feed, space and four
// punctuation marks. Tab, carriage return, "?" and ";" stay on purpose.
bool is_separator(char c) {
  return c == '\n' || c == ' ' || c == '!' || c == ',' || c == '.' || c == ':';
}

// True when `needle` occurs in `haystack`. Knuth-Morris-Pratt, so the cost
// stays linear whatever the text (a run of "a" against "aaab" included);
// while nothing is matched it jumps with memchr to the next candidate first
// byte, which keeps ordinary prose fast.
bool contains(std::string_view haystack, std::string_view needle) {
  const std::size_t m = needle.size();
  if (m == 0) return true;
  if (m > haystack.size()) return false;
  std::vector<std::size_t> fail(m, 0);
  for (std::size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && needle[i] != needle[k]) k = fail[k - 1];
    if (needle[i] == needle[k]) ++k;
    fail[i] = k;
  }
  const char* const data = haystack.data();
  const std::size_t n = haystack.size();
  std::size_t i = 0;
  std::size_t k = 0;  // bytes of the needle matched so far
  while (i < n) {
    if (k == 0) {
      const void* hit = std::memchr(data + i, needle[0], n - i);
      if (hit == nullptr) return false;
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - data) + 1;
      k = 1;
    } else {
      while (k > 0 && data[i] != needle[k]) k = fail[k - 1];
      if (data[i] == needle[k]) ++k;
      ++i;
    }
    if (k == m) return true;
  }
  return false;
}

// Where in the original text the character ends that produced byte
// `lowered_end - 1` of its lower-case form. A match that ends inside the
// expansion of one character (the "i" of U+0130's "i̇") takes that whole
// character, so nothing is ever cut in two.
std::size_t original_end(const text::LowerCaseForm& form, std::size_t lowered_end) {
  if (lowered_end == 0) return 0;
  const std::size_t last = form.origin[lowered_end - 1];
  std::size_t j = lowered_end;
  while (form.origin[j] == last) ++j;  // origin.back() is the text's size, > last
  return form.origin[j];
}

}  // namespace

const std::string& CaselessText::lower() {
  if (!lower_) lower_ = text::to_lower(text_);
  return *lower_;
}

void CaselessText::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  lower_.reset();
}

void CaselessText::replace(std::string_view phrase, std::string_view replacement) {
  if (phrase.empty()) return;
  // The same test that opens replace_ignoring_case, made on the kept form:
  // most entries of a vocabulary are absent from any one prompt.
  if (!contains(lower(), text::to_lower(phrase))) return;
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

  for (const std::string* phrase : order) {
    const std::string p = text::to_lower(*phrase);
    if (!lower().starts_with(p)) continue;

    const std::size_t cut = original_end(text::lower_case_form(text_), p.size());
    std::size_t start = cut;
    while (start < text_.size() && is_separator(text_[start])) ++start;
    std::string result;
    if (start < text_.size()) {
      std::size_t first_length = 0;
      result = text::upper_case_char(text_, start, &first_length);
      result.append(text_, start + first_length);
    }
    set_text(std::move(result));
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

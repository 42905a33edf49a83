#include "engine/context_stripper.h"

#include <vector>

#include "text/regex.h"
#include "text/unicode_text.h"

namespace tavrin::context_stripper {
namespace {

constexpr std::string_view kSeparator = ". ";

// The sentences between separators, empty ones included: "A. B. " gives
// "A", "B" and "".
std::vector<std::string_view> split_sentences(std::string_view text) {
  std::vector<std::string_view> sentences;
  std::size_t start = 0;
  for (std::size_t hit; (hit = text.find(kSeparator, start)) != std::string_view::npos;
       start = hit + kSeparator.size()) {
    sentences.push_back(text.substr(start, hit - start));
  }
  sentences.push_back(text.substr(start));
  return sentences;
}

}  // namespace

std::string run(std::string_view text, const ContextStripperConfig& section) {
  // With no signal word nothing can be marked: skip all the work.
  if (section.context_signal_words.empty()) return std::string(text);

  std::vector<std::string> signals;
  signals.reserve(section.context_signal_words.size());
  for (const std::string& word : section.context_signal_words) signals.push_back(text::to_lower(word));

  // The whole entry is lower-cased, escapes included, so an upper-case
  // escape such as \D acts as its lower-case twin \d. Entries the engine
  // refuses are left out.
  std::vector<regex::Pattern> rescues;
  for (const std::string& entry : section.keep_if_contains) {
    if (auto pattern = regex::Pattern::compile(text::to_lower(entry))) rescues.push_back(std::move(*pattern));
  }

  std::string out;
  out.reserve(text.size());
  bool first = true;
  for (const std::string_view sentence : split_sentences(text)) {
    const std::string lower = text::to_lower(sentence);
    bool marked = false;
    for (const std::string& signal : signals) {
      if (lower.find(signal) != std::string::npos) {
        marked = true;
        break;
      }
    }
    if (marked) {
      bool rescued = false;
      for (const regex::Pattern& rescue : rescues) {
        if (rescue.matches(lower)) {
          rescued = true;
          break;
        }
      }
      if (!rescued) continue;
    }
    if (!first) out += kSeparator;
    first = false;
    out += sentence;
  }
  return out;
}

}  // namespace tavrin::context_stripper

// The filler_remover stage: strips one greeting, one filler opener, one
// affirmation and one piece of meta-commentary from the very start of the
// text, then removes politeness wrappers, meta-commentary and aggression
// softeners wherever they stand. All matching is plain and case-insensitive
// (lower-case forms, no word boundaries); the stage never fails and keeps no
// state.
//
// This module also holds `CaselessText`, the driver of a series of
// case-insensitive replacements on one text that the phrase shortener, the
// rule engine and the nlp cleaner share with this stage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

namespace tavrin::filler_remover {

[[nodiscard]] std::string run(std::string_view text, const FillerRemoverConfig& section);

// Removes the longest phrase of `phrases` (ties keep list order) whose
// lower-case form is a prefix of the lower-case form of `text`, then every
// leading line feed, space, "!", ",", "." and ":", and puts the first
// remaining character in its upper-case form (full mapping: ß gives SS).
// At most one phrase goes; with no matching phrase the text is returned
// unchanged. Example: strip_leading_phrase("Hi there, so", {"hi", "hi there"})
// == "So".
[[nodiscard]] std::string strip_leading_phrase(std::string_view text, const StringList& phrases);

}  // namespace tavrin::filler_remover

namespace tavrin {

// A text under a series of case-insensitive edits. Each `replace` has exactly
// the effect of text::replace_ignoring_case on the current text, and
// `strip_leading_phrase` that of filler_remover::strip_leading_phrase, but
// the lower-case form of the text is kept from one edit to the next: a phrase
// that does not occur costs no case mapping of the text and at most one
// linear scan of its form (usually a few probes of a filter), and a phrase
// that occurs costs one pass that patches the kept form instead of mapping
// the whole text again.
// Example: CaselessText t("Please HELP"); t.replace("please ", ""); t.text() == "HELP".
class CaselessText {
 public:
  explicit CaselessText(std::string_view text) : text_(text) {}

  void replace(std::string_view phrase, std::string_view replacement);
  void remove(std::string_view phrase) { replace(phrase, {}); }
  void replace_all(const PairList& pairs);
  void remove_all(const StringList& phrases);
  void strip_leading_phrase(const StringList& phrases);

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] std::string take() && { return std::move(text_); }

 private:
  enum class Form {
    unknown,  // lower_ is stale
    aligned,  // lower_ lines up byte for byte with text_ (see lines_up in the .cpp)
    general,  // lower_ is right but does not line up
  };

  void know_form();
  void forget_form() { form_ = Form::unknown; }
  void set_text(std::string text);
  [[nodiscard]] bool may_contain(std::string_view lowered_phrase) const;
  void add_grams(std::size_t begin, std::size_t end);

  std::string text_;
  std::string lower_;
  std::string spare_text_;
  std::string spare_lower_;
  Form form_ = Form::unknown;
  // A filter over the 4-byte pieces of lower_: every piece that occurs has
  // its bit set (bits of pieces that are gone may stay set). Empty for short
  // texts, where a scan is as cheap as the filter.
  std::vector<std::uint64_t> grams_;
  unsigned gram_shift_ = 0;
};

}  // namespace tavrin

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

#include <optional>
#include <string>
#include <string_view>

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
// the effect of text::replace_ignoring_case on the current text, but the
// lower-case form of the text is kept between edits (and recomputed only
// after one changed the text), so a phrase that does not occur costs one
// linear scan of that form and no case mapping of the text.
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
  const std::string& lower();
  void set_text(std::string text);

  std::string text_;
  std::optional<std::string> lower_;  // the lower-case form of text_, once computed
};

}  // namespace tavrin

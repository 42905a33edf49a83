// The phrase_shortener stage: replaces each configured wordy phrase by its
// short form, pair after pair in list order, matching plainly and without
// regard to case or word boundaries; replacements are inserted as written.
// A pure function of the text and its section: never fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::phrase_shortener {

// Example: with the pair {"in order to", "to"}, run("In order to fix it") == "to fix it".
[[nodiscard]] std::string run(std::string_view text, const PhraseShortenerConfig& section);

}  // namespace tavrin::phrase_shortener

// The phrase_shortener stage: a pure function of the current text and its own
// configuration section. Never fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::phrase_shortener {

[[nodiscard]] std::string run(std::string_view text, const PhraseShortenerConfig& section);

}  // namespace tavrin::phrase_shortener

// The whitespace_cleaner stage: a pure function of the current text and its own
// configuration section. Never fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::whitespace_cleaner {

[[nodiscard]] std::string run(std::string_view text, const WhitespaceCleanerConfig& section);

}  // namespace tavrin::whitespace_cleaner

// The telegraph stage: a pure function of the current text and its own
// configuration section. Never fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::telegraph {

[[nodiscard]] std::string run(std::string_view text, const TelegraphConfig& section);

}  // namespace tavrin::telegraph

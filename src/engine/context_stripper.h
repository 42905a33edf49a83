// The context_stripper stage: a pure function of the current text and its own
// configuration section. Never fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::context_stripper {

[[nodiscard]] std::string run(std::string_view text, const ContextStripperConfig& section);

}  // namespace tavrin::context_stripper

// The filler_remover stage: a pure function of the current text and its own
// configuration section. Never fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::filler_remover {

[[nodiscard]] std::string run(std::string_view text, const FillerRemoverConfig& section);

}  // namespace tavrin::filler_remover

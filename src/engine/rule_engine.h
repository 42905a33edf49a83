// The rule_engine stage: a pure function of the current text and its own
// configuration section. Never fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::rule_engine {

[[nodiscard]] std::string run(std::string_view text, const RuleEngineConfig& section);

}  // namespace tavrin::rule_engine

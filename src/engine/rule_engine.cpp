#include "engine/rule_engine.h"

namespace tavrin::rule_engine {

// Not built yet: passes the text through unchanged.
std::string run(std::string_view text, const RuleEngineConfig& /*section*/) { return std::string(text); }

}  // namespace tavrin::rule_engine

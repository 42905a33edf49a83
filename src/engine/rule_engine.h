// The rule_engine stage: five groups of literal rewriting rules in a fixed
// order (adjective pairs, adverb pairs, hedging, meta-language, questions to
// imperatives), each a plain case-insensitive replacement without word
// boundaries. A pure function of the text and its section: never fails,
// keeps no state; `conjunction` and `keep` are never consulted.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::rule_engine {

// Example: with hedging_phrases {"i think"}, run("I think it works") == " it works".
[[nodiscard]] std::string run(std::string_view text, const RuleEngineConfig& section);

}  // namespace tavrin::rule_engine

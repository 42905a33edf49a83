// The context_stripper stage: drops sentences that only carry personal
// background. The text is split at every ". "; a sentence whose lower-case
// form contains the lower-case form of a signal word (plain text, no word
// boundaries) is dropped unless one of the `keep_if_contains` expressions,
// lower-cased whole before compiling, matches its lower-case form. The kept
// sentences are joined again with ". ". Never fails, keeps no state; an
// expression that does not compile is passed over.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::context_stripper {

[[nodiscard]] std::string run(std::string_view text, const ContextStripperConfig& section);

}  // namespace tavrin::context_stripper

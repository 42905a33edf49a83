// The telegraph stage: squeezes a prompt into telegraphic style in seven
// fixed steps: filler pronouns (first match of each pattern, case-
// insensitive), markdown decoration (each match replaced by its group 1),
// then pronouns, articles, weak adverbs and stop words as escaped whole
// words or space-delimited words, and finally runs of spaces to one space.
// Patterns are built and compiled on every call; one that does not compile
// is passed over. Never fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::telegraph {

// `entry` with a backslash before each of \ . + * ? ( ) | [ ] { } ^ $ # & - ~
// and every other character, the space included, copied as it is.
// Example: escape_entry("i.e.") == "i\\.e\\."
[[nodiscard]] std::string escape_entry(std::string_view entry);

[[nodiscard]] std::string run(std::string_view text, const TelegraphConfig& section);

}  // namespace tavrin::telegraph

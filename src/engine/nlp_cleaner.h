// The nlp_cleaner stage: deletes redundant relative-clause phrases, then
// rewrites expletive constructions (both plain, case-insensitive, without word
// boundaries), and always ends by turning every run of two or more spaces
// (U+0020 only) into one. A pure function of the text and its section: never
// fails, keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::nlp_cleaner {

// Example: with redundant_relative_patterns {"that is"},
// run("the file that is attached") == "the file attached".
[[nodiscard]] std::string run(std::string_view text, const NlpCleanerConfig& section);

}  // namespace tavrin::nlp_cleaner

// Case-insensitive replacement of one plain phrase, shared by the phrase
// stages. Both sides are compared in their lower-case forms; the phrase is
// plain text (no pattern syntax) and matches inside words. Occurrences are
// replaced left to right, never overlap, and text the replacement inserts is
// not searched again. Never fails, never cuts a character in two; cost is
// linear in the text's length.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::text {

// Example: replace_ignoring_case("Please HELP me, please", "please ", "")
//          == "HELP me, please"
[[nodiscard]] std::string replace_ignoring_case(std::string_view text, std::string_view phrase,
                                                std::string_view replacement);

}  // namespace tavrin::text

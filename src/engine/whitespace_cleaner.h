// The whitespace_cleaner stage: tidies the layout other stages leave behind.
// Four steps in a fixed order, each behind its own switch: trailing white
// space of every line, runs of spaces, runs of newlines (at most
// `max_consecutive_newlines` in a row), white space at both ends of the text.
// "Whitespace" is the Unicode White_Space set, "space" is U+0020 alone and
// "newline" is U+000A alone. Only white space is ever removed; never fails,
// keeps no state, linear in the length of the text.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::whitespace_cleaner {

[[nodiscard]] std::string run(std::string_view text, const WhitespaceCleanerConfig& section);

}  // namespace tavrin::whitespace_cleaner

// The code guard: before the stages run, every match of the configured block
// patterns is cut out and replaced by a placeholder (prefix, number, suffix);
// afterwards `restore` puts the pieces back. Never fails; keeps no state.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "text/regex.h"

namespace tavrin::code_guard {

struct ProtectedText {
  std::string text;
  std::map<std::string, std::string> segments;  // placeholder -> segment
};

// Applies each block pattern in list order ("[\s\S]" read as "(?s:.)"; a
// pattern that does not compile is skipped) to every non-empty match, left
// to right, numbering placeholders from 0 across all patterns. A pattern
// never matches again inside its own placeholders and never cuts through
// an earlier one, so every pattern ends, whatever it matches.
// Example: protect("a `b` c", {{"`[^`]+`"}, "__", "__"}).text == "a __0__ c"
[[nodiscard]] ProtectedText protect(std::string_view text, const CodeGuardConfig& section);

// One block pattern as `protect` compiles it ("[\s\S]" read as "(?s:.)"),
// or nothing when it does not compile.
[[nodiscard]] std::optional<regex::Pattern> compile_block_pattern(std::string_view entry);

// Replaces every occurrence of each placeholder by its segment, as plain
// text, newest placeholder first, so that "P10" is not read as "P1" and a
// segment holding an older placeholder comes back whole. A placeholder a
// stage has damaged is not found, and its segment is dropped.
[[nodiscard]] std::string restore(std::string_view text, const std::map<std::string, std::string>& segments);

}  // namespace tavrin::code_guard

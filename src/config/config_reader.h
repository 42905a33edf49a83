// Parses a whole config.json text into a Config. Either the complete record
// comes back, or the first error met in file order, as a description and
// the 1-based line and column where reading stopped. Nothing is returned in
// part; nothing throws.
//
// Columns count bytes of the UTF-8 text from the start of the line. A
// record-level error (missing, duplicate or mistyped field, wrong length)
// stands on the last character of the token that raised it: the closing
// brace or bracket, the closing quote of a key or string, the last
// character of a number or literal. A syntax error stands on the character
// that could not be accepted, or just past the end of the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin {

struct ConfigError {
  std::string description;  // e.g. "missing field `memory`"
  std::size_t line = 0;
  std::size_t column = 0;
  // The description followed by " at line L column C".
  [[nodiscard]] std::string message() const;
};

struct ConfigParseResult {
  std::optional<Config> config;  // set on success
  ConfigError error;             // meaningful when config is empty
  [[nodiscard]] bool ok() const { return config.has_value(); }
};

[[nodiscard]] ConfigParseResult parse_config(std::string_view json);

}  // namespace tavrin

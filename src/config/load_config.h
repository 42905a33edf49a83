// Finds config.json (the working directory first, then
// <home>/.config/tavrin/config.json, home being HOME, else USERPROFILE, else
// empty), reads the first one present and parses it. On failure the result
// carries the exact message the program reports.
#pragma once

#include <optional>
#include <string>

#include "config/config.h"

namespace tavrin {

struct ConfigLoadResult {
  std::optional<Config> config;  // set on success
  std::string error;             // the message, when config is empty
  [[nodiscard]] bool ok() const { return config.has_value(); }
};

[[nodiscard]] ConfigLoadResult load_config();

// Loads one given file; `path` is used in messages exactly as given.
[[nodiscard]] ConfigLoadResult load_config_file(const std::string& path);

}  // namespace tavrin

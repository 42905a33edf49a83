// The code guard: before the stages run, every match of the configured block
// patterns is cut out and replaced by a placeholder (prefix, number, suffix);
// afterwards `restore` puts the pieces back. Never fails; keeps no state.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin::code_guard {

struct ProtectedText {
  std::string text;
  std::map<std::string, std::string> segments;  // placeholder -> segment
};

[[nodiscard]] ProtectedText protect(std::string_view text, const CodeGuardConfig& section);
[[nodiscard]] std::string restore(std::string_view text, const std::map<std::string, std::string>& segments);

}  // namespace tavrin::code_guard

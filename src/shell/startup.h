// Starting with Windows: the value "Tavrin" under the current user's Run
// key holds the quoted path of the running executable. register_startup
// returns the message the start-up warning shows; the others cannot fail
// from the caller's point of view.
#pragma once

#include <optional>
#include <string>

#include "shell/platform.h"

namespace tavrin::shell {

inline constexpr char kRunSubkey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValueName[] = "Tavrin";

// nullopt on success, else e.g. "RegOpenKeyExW failed: WIN32_ERROR(5)".
[[nodiscard]] std::optional<std::string> register_startup(Registry& registry, Process& process);
void unregister_startup(Registry& registry);
[[nodiscard]] bool is_startup_registered(Registry& registry);

}  // namespace tavrin::shell

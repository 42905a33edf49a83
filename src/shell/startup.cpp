/*
 * Writes, deletes and looks up the program's value under the Run key, opening the key for each
 * operation and closing it again before returning.
 */
#include "shell/startup.h"

#include "shell/constants.h"

namespace tavrin::shell {
namespace {

std::string win32_error(std::string_view operation, std::uint32_t code) {
  return std::string(operation) + " failed: WIN32_ERROR(" + std::to_string(code) + ")";
}

}  // namespace

std::optional<std::string> register_startup(Registry& registry, Process& process) {
  std::string error;
  const std::optional<std::string> path = process.executable_path(error);
  if (!path) return "current_exe: " + error;
  // Quoted, so that a path with spaces is not read at logon as a shorter
  // path followed by arguments.
  const std::string data = "\"" + *path + "\"";
  if (const std::uint32_t code = registry.open_key(kRunSubkey, win::key_write); code != 0) {
    return win32_error("RegOpenKeyExW", code);
  }
  const std::uint32_t code = registry.set_string(kRunValueName, data);
  // Closed before the code is examined, so a failed write does not leave the key open.
  registry.close_key();
  if (code != 0) return win32_error("RegSetValueExW", code);
  return std::nullopt;
}

void unregister_startup(Registry& registry) {
  // A key that cannot be opened is passed over silently.
  if (registry.open_key(kRunSubkey, win::key_write) != 0) return;
  (void)registry.delete_value(kRunValueName);
  registry.close_key();
}

bool is_startup_registered(Registry& registry) {
  if (registry.open_key(kRunSubkey, win::key_read) != 0) return false;
  // Only the value's presence counts: an entry holding another path is also reported as
  // registered.
  const std::uint32_t code = registry.query_value(kRunValueName);
  registry.close_key();
  return code == 0;
}

}  // namespace tavrin::shell

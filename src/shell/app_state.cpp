/*
 * Copies shared state out under its mutex, so callers work on values without holding the lock.
 */
#include "shell/app_state.h"

namespace tavrin::shell {

AppStateView read_state(const AppState& state) {
  std::lock_guard lock(state.mutex);
  // One lock spans all three reads, so no update under the mutex falls between them.
  return AppStateView{state.enabled, state.session_tokens, state.lifetime_tokens};
}

bool read_enabled(const AppState& state) {
  std::lock_guard lock(state.mutex);
  return state.enabled;
}

}  // namespace tavrin::shell

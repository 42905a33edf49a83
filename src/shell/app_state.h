// The shell's small shared state: whether compression is on and the two
// savings counters, behind one mutex, plus the two window handles, which are
// read and written atomically because the log-off handling clears one from
// inside a window procedure. Only the message loop changes AppState.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "shell/platform.h"

namespace tavrin::shell {

struct AppState {
  mutable std::mutex mutex;
  bool enabled = true;                // every start begins enabled
  std::uint64_t session_tokens = 0;   // saved since start-up
  std::uint64_t lifetime_tokens = 0;  // same increments; not persisted
};

// A copy of the three fields, taken under the lock.
struct AppStateView {
  bool enabled = true;
  std::uint64_t session_tokens = 0;
  std::uint64_t lifetime_tokens = 0;
};

[[nodiscard]] AppStateView read_state(const AppState& state);
[[nodiscard]] bool read_enabled(const AppState& state);

// The hidden message window and the open dashboard (0 when closed).
struct WindowHandles {
  std::atomic<WindowHandle> message_window{0};
  std::atomic<WindowHandle> dashboard{0};
};

}  // namespace tavrin::shell

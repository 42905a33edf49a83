// The program's start-up and message loop: loads the configuration, writes
// the Run value, creates the state, the hidden window TVX_MsgWnd, the tray
// icon and the three hot keys, then acts on every message read until quit.
// WinMain only builds the Win32 Platform and returns App(platform).run().
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "config/load_config.h"
#include "shell/app_state.h"
#include "shell/compress_action.h"
#include "shell/platform.h"

namespace tavrin::shell {

enum class ToggleSource { hotkey, message };

class App {
 public:
  using ConfigLoader = std::function<ConfigLoadResult()>;

  explicit App(Platform& platform, ConfigLoader loader = load_config, Pipeline pipeline = run_pipeline);

  // start(), then the loop; the process's exit code.
  int run();
  // Start-up steps up to the "Running" line; an exit code when start-up
  // ends the program (configuration or Ctrl+Space failure), else nullopt.
  std::optional<int> start();
  // GetMessageW until it returns zero; each message is acted on, then
  // dispatched. Returns 0.
  int loop();
  // What the loop does with one message before dispatching it.
  void on_loop_message(const Message& message);
  // The TVX_MsgWnd window procedure (nullopt: DefWindowProcW).
  std::optional<std::intptr_t> message_window_proc(const Message& message);

  void toggle_enabled(ToggleSource source);

  const AppState& state() const { return *state_; }
  const WindowHandles& handles() const { return *handles_; }

 private:
  void act_on_tray_callback(std::intptr_t lparam);

  Platform& platform_;
  ConfigLoader loader_;
  std::shared_ptr<const Config> config_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<WindowHandles> handles_;
  std::unique_ptr<CompressAction> compress_;
  const Message* loop_message_ = nullptr;  // being dispatched by the loop
};

}  // namespace tavrin::shell

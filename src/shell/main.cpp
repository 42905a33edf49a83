/*
 * Starts the program and routes its messages. start() must succeed before loop() runs, since it
 * fills the configuration, the state and the message window's handle that the handlers use. Posted
 * messages are acted on in on_loop_message and then dispatched, while messages sent straight to
 * the window reach only message_window_proc. The tray menu and the dashboard button post their
 * requests, so these come back through the loop too. The state and the window handles are shared
 * with the dashboard, which is repainted whenever the state changes here.
 */
#include "shell/main.h"

#include <utility>

#include "shell/constants.h"
#include "shell/dashboard.h"
#include "shell/startup.h"
#include "shell/tray.h"

namespace tavrin::shell {

// config_ and state_ stay null until start() sets them, so state(), toggle_enabled() and the hot
// key handling need start() first. The handles exist from construction.
App::App(Platform& platform, ConfigLoader loader, Pipeline pipeline)
    : platform_(platform),
      loader_(std::move(loader)),
      handles_(std::make_shared<WindowHandles>()),
      compress_(std::make_unique<CompressAction>(platform, platform, platform, platform, std::move(pipeline))) {}

int App::run() {
  if (const std::optional<int> code = start()) return *code;
  return loop();
}

std::optional<int> App::start() {
  ConfigLoadResult loaded = loader_();
  // A bad configuration ends start-up before the registry is written or a window exists, so there
  // is nothing to undo.
  if (!loaded.ok()) {
    platform_.write_stderr("[TVX] ERROR: Could not load config.json \u2014 " + loaded.error + "\n");
    return 1;
  }
  config_ = std::make_shared<const Config>(std::move(*loaded.config));

  // On every start, whatever the user chose in an earlier run's dashboard.
  if (const std::optional<std::string> error = register_startup(platform_, platform_)) {
    platform_.write_stderr("[TVX] Warning: could not register startup: " + *error + "\n");
  }

  // Made before the window and the tray icon, because tray callbacks read it without a null test.
  state_ = std::make_shared<AppState>();

  WindowSpec spec;
  spec.class_name = "TVX_MsgWnd";
  spec.x = win::cw_usedefault;
  spec.y = win::cw_usedefault;
  // Not a message-only window: it must receive the broadcast end-session
  // messages.
  const WindowHandle window =
      platform_.create_window(spec, [this](const Message& m) { return message_window_proc(m); });
  // The tray, toggle and dashboard code all find the message window through this record, so it is
  // set before the loop can run any of them.
  handles_->message_window.exchange(window);

  add_tray_icon(platform_, window);
  update_tray_tip(platform_, window, true);

  // Holding Ctrl+Space is also what keeps a second copy from running.
  if (const Outcome compress = platform_.register_hotkey(window, HOTKEY_COMPRESS, win::mod_control, win::vk_space);
      !compress.ok) {
    platform_.write_stderr("[TVX] ERROR: Could not register Ctrl+Space hotkey: " + compress.error + "\n");
    // The icon was added above and has to be taken away again on this early exit.
    remove_tray_icon(platform_, window);
    return 1;
  }
  (void)platform_.register_hotkey(window, HOTKEY_TOGGLE, win::mod_alt, win::vk_d);
  (void)platform_.register_hotkey(window, HOTKEY_MENU, win::mod_alt, win::vk_p);

  platform_.write_stderr(
      "[TVX] Running \u2014 Ctrl+Space to compress \u00B7 Alt+D to toggle \u00B7 Alt+P for menu \u00B7 "
      "right-click tray.\n");
  return std::nullopt;
}

int App::loop() {
  Message message;
  while (platform_.get_message(message)) {
    on_loop_message(message);
    // Tells message_window_proc that the message it is receiving has already been acted on. It is
    // cleared after dispatch, both because it points to a local and so that a callback sent later
    // is not mistaken for a handled one.
    loop_message_ = &message;
    platform_.dispatch(message);
    loop_message_ = nullptr;
  }
  // Quitting within the restore delay of a paste would leave the compressed
  // text on the user's clipboard for good.
  compress_->restore_pending_now();
  return 0;
}

void App::on_loop_message(const Message& message) {
  const WindowHandle window = handles_->message_window.load();
  switch (message.message) {
    case win::wm_hotkey:
      if (message.wparam == HOTKEY_COMPRESS) {
        // The hot key stays registered while compression is off; pressing it then does nothing.
        if (!read_enabled(*state_)) return;
        const std::optional<CompressResult> result = compress_->compress_selection(*config_);
        if (!result) return;
        {
          // Both counters change under one lock, which is released before the repaint is
          // requested.
          std::lock_guard lock(state_->mutex);
          const auto tokens = static_cast<std::uint32_t>(result->tokens_saved);
          state_->session_tokens += tokens;
          state_->lifetime_tokens += tokens;
        }
        if (const WindowHandle dashboard = handles_->dashboard.load(); dashboard != 0) {
          platform_.invalidate(dashboard);
        }
      } else if (message.wparam == HOTKEY_TOGGLE) {
        toggle_enabled(ToggleSource::hotkey);
      } else if (message.wparam == HOTKEY_MENU) {
        // Returns once the menu has closed; the choice arrives as a separate posted message.
        show_tray_menu(platform_, window, read_enabled(*state_));
      }
      return;
    case WM_APP_TRAY:
      act_on_tray_callback(message.lparam);
      return;
    case WM_APP_TOGGLE:
      toggle_enabled(ToggleSource::message);
      return;
    case WM_APP_DASHBOARD:
      open_dashboard(platform_, state_, handles_);
      return;
    case WM_APP_QUIT:
    case win::wm_destroy:
      remove_tray_icon(platform_, window);
      platform_.post_quit_message(0);
      return;
    default:
      return;
  }
}

void App::act_on_tray_callback(std::intptr_t lparam) {
  // Read for every callback, mouse moves included.
  const bool enabled = read_enabled(*state_);
  const WindowHandle window = handles_->message_window.load();
  // The low word of lparam is the mouse message that reached the icon.
  switch (static_cast<std::uint32_t>(lparam & 0xFFFF)) {
    case win::wm_lbuttonup:
      // Posted, so the dashboard is opened from the loop even when this callback was sent directly
      // to the window procedure.
      platform_.post_message(window, WM_APP_DASHBOARD);
      break;
    case win::wm_lbuttondblclk:
    case win::wm_rbuttonup:
      show_tray_menu(platform_, window, enabled);
      break;
    default:
      break;
  }
}

std::optional<std::intptr_t> App::message_window_proc(const Message& message) {
  switch (message.message) {
    case win::wm_queryendsession:
      // Swapping in 0 claims the handle, so a repeated query does not remove the icon twice.
      if (const WindowHandle window = handles_->message_window.exchange(0); window != 0) {
        remove_tray_icon(platform_, window);
      }
      // The session may end without the loop getting back control.
      compress_->restore_pending_now();
      platform_.post_quit_message(0);
      // A nonzero answer agrees to the end of the session.
      return 1;
    case win::wm_endsession:
      if (message.wparam != 0) {
        // Ends at once, without the clean-up after the loop; the clipboard was already restored on
        // WM_QUERYENDSESSION. A wparam of 0 means the session is not ending after all.
        platform_.exit_process(0);
        return 0;
      }
      return std::nullopt;
    case WM_APP_TRAY:
      // Tray callbacks may be sent straight to the window instead of being
      // posted; handle them here then, but not twice.
      if (loop_message_ == nullptr || loop_message_->message != WM_APP_TRAY) {
        act_on_tray_callback(message.lparam);
      }
      return std::nullopt;
    default:
      break;
  }
  // Explorer restarted: without this the icon would be gone for good.
  if (const std::uint32_t taskbar_created = platform_.taskbar_created_message();
      taskbar_created != 0 && message.message == taskbar_created && state_) {
    // A message number of 0 means the broadcast is unavailable, and the test above keeps it from
    // matching WM_NULL, which is also 0.
    add_tray_icon(platform_, message.window);
    // add_tray_icon sets only the plain name as tip, so the current state has to be put back.
    update_tray_tip(platform_, message.window, read_enabled(*state_));
    return 0;
  }
  return std::nullopt;
}

// Flips and copies the flag under one lock, then uses the copy for the tip and the log line, so no
// platform call runs with the mutex held. The source only selects the log text.
void App::toggle_enabled(ToggleSource source) {
  bool enabled = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->enabled = !state_->enabled;
    enabled = state_->enabled;
  }
  update_tray_tip(platform_, handles_->message_window.load(), enabled);
  if (const WindowHandle dashboard = handles_->dashboard.load(); dashboard != 0) {
    platform_.invalidate(dashboard);
  }
  const char* value = enabled ? "true" : "false";
  platform_.write_stderr(source == ToggleSource::hotkey
                             ? std::string("[TVX] Alt+D \u2014 enabled=") + value + "\n"
                             : std::string("[TVX] Toggled \u2014 enabled=") + value + "\n");
}

}  // namespace tavrin::shell

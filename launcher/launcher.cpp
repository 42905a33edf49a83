/*
 * Turns window messages and the silent start into calls on LauncherPlatform. Control enters
 * through run_silent or through handle_message, which creates the buttons, paints, or passes a
 * click to on_command. No result is kept between calls, so each decision that depends on the app
 * running asks tasklist again. The app and the uninstaller are both looked up in the launcher's
 * own folder.
 */
#include "launcher.h"

#include <algorithm>

#include "update_page.h"
#include "utf8_decode.h"

namespace tavrin::launcher {
namespace {

constexpr std::string_view kRunningText = "Running";
constexpr std::string_view kStoppedText = "Stopped";

bool is_separator(char c) { return c == '\\' || c == '/'; }

void create_buttons(LauncherPlatform& platform) {
  // The caption is chosen once: the window closes after this button is used,
  // so it never needs to change.
  const std::string_view start_stop = is_app_running(platform) ? "Stop Tavrin" : "Start Tavrin";
  platform.create_button({kIdStartStop, 20, 90, 310, 38, start_stop});
  // The lower pair lines up with the button above: 20 + 148 plus a gap of 14 gives 182, and 182 +
  // 148 = 330 = 20 + 310.
  platform.create_button({kIdUpdates, 20, 140, 148, 34, "Check for Updates"});
  platform.create_button({kIdUninstall, 182, 140, 148, 34, "Uninstall"});
}

void paint(LauncherPlatform& platform) {
  platform.begin_paint();
  // The fill comes before the text because it covers the whole client area, the old status line
  // included.
  platform.fill_client_rect(kBackgroundColour);
  platform.set_transparent_background();
  platform.set_text_colour(kTitleColour);
  platform.draw_text(20, 20, "Tavrin");
  // Asked on every paint: the launcher keeps no state, so the status line is
  // as fresh as the last repaint.
  const bool running = is_app_running(platform);
  platform.set_text_colour(running ? kRunningColour : kStoppedColour);
  platform.draw_text(20, 50, running ? kRunningText : kStoppedText);
  platform.end_paint();
}

void uninstall(LauncherPlatform& platform) {
  // Any result but Yes, including the 0 of a box that failed to open, cancels.
  if (platform.show_message_box(kConfirmUninstallBox) != kIdYes) return;
  stop_app(platform);
  const std::string path = join_path(exe_directory(platform), kUninstallerName);
  if (!platform.file_exists(path)) {
    platform.show_message_box(kUninstallerMissingBox);
    return;
  }
  platform.start_detached({path, {}});
  platform.post_quit();
}

void on_command(LauncherPlatform& platform, int id) {
  switch (id) {
    case kIdStartStop:
      // The state at the click decides, not the caption, which dates from window creation.
      if (is_app_running(platform)) {
        stop_app(platform);
      } else {
        start_app(platform);
      }
      // DestroyWindow sends kWmDestroy back through handle_message, and that posts the quit.
      platform.destroy_window();
      break;
    case kIdUpdates:
      platform.start_detached(open_update_page_command());
      break;
    case kIdUninstall:
      uninstall(platform);
      break;
    default:
      break;
  }
}

}  // namespace

bool is_silent(std::span<const std::string> arguments) {
  return std::ranges::find(arguments, kSilentArgument) != arguments.end();
}

Command tasklist_command() {
  // The filter is one argument holding spaces, so quote_argument encloses it; /NH leaves out the
  // column headers.
  return {"tasklist", {"/FI", "IMAGENAME eq " + std::string(kImageName), "/NH"}};
}

Command taskkill_command() { return {"taskkill", {"/F", "/IM", std::string(kImageName)}}; }

Command open_update_page_command() {
  // start is built into cmd, so it needs cmd /C to run it.
  return {"cmd", {"/C", "start", std::string(kUpdatePageUrl)}};
}

std::string parent_directory(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/");
  if (last == std::string_view::npos) return ".";
  // Keep the separator of a root: "C:\x.exe" lies in "C:\", not in the
  // drive-relative "C:" (likewise "\\?\C:\x.exe"), and "\x.exe" in "\".
  std::size_t end = last;
  while (end > 0 && is_separator(path[end - 1])) --end;
  // For C:\app\\t.exe, last is 7 and the loop moves end to 6, so head is C:\app without either
  // separator.
  const std::string_view head = path.substr(0, end);
  const bool root = head.empty() || head.back() == ':';
  if (root) return std::string(path.substr(0, last + 1));
  return std::string(head);
}

std::string join_path(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  // A backslash after an empty directory or a bare drive colon would turn a relative path into one
  // from the root.
  if (!joined.empty() && !is_separator(joined.back()) && joined.back() != ':') joined += '\\';
  joined += name;
  return joined;
}

std::string exe_directory(LauncherPlatform& platform) {
  return parent_directory(platform.executable_path());
}

bool is_app_running(LauncherPlatform& platform) {
  const std::optional<CapturedOutput> output = platform.run_captured(tasklist_command());
  // No answer counts as not running, so run_silent then tries to start the app.
  if (!output) return false;
  // Only the listing counts: an error text on standard error that happens to
  // name the image does not mean the program runs.
  return decode_utf8_lossy(output->standard_output).find(kImageName) != std::string::npos;
}

void stop_app(LauncherPlatform& platform) { (void)platform.run_captured(taskkill_command()); }

void start_app(LauncherPlatform& platform) {
  // A full path also keeps create_process from looking in the system directory, as it does for
  // bare names.
  const std::string path = join_path(exe_directory(platform), kImageName);
  if (!platform.file_exists(path)) {
    platform.show_message_box(kMainProgramMissingBox);
    return;
  }
  platform.start_detached({path, {}});
}

void run_silent(LauncherPlatform& platform) {
  if (!is_app_running(platform)) start_app(platform);
}

std::optional<std::intptr_t> handle_message(LauncherPlatform& platform, std::uint32_t message,
                                            std::uintptr_t wparam) {
  switch (message) {
    case kWmCreate:
      create_buttons(platform);
      return 0;
    case kWmPaint:
      paint(platform);
      return 0;
    case kWmCommand:
      // The low 16 bits of wparam hold the control id, the high ones the notification code:
      // 0x00000066 gives 102, kIdUpdates.
      on_command(platform, static_cast<int>(wparam & 0xFFFF));
      return 0;
    case kWmCtlColorBtn:
      // Zero is a handled reply with no brush, whereas nullopt would let DefWindowProcW choose
      // one.
      return 0;
    case kWmDestroy:
      platform.post_quit();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace tavrin::launcher

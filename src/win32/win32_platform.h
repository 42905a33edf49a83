// The desktop shell's platform interface carried out by real Win32 calls.
// Each verb is one thin translation (UTF-8 <-> UTF-16, handles <-> integers)
// with no decision in it; what to call and when is the shell logic's
// business. Windows headers stay inside the *_win.cpp files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/platform.h"

namespace tavrin::win32 {

class Win32Platform final : public shell::Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // Clipboard
  bool open() override;
  void close() override;
  std::optional<std::u16string> text() override;
  void empty() override;
  bool set_text(std::u16string_view units) override;
  std::unique_ptr<Snapshot> snapshot() override;
  bool restore(const Snapshot& saved) override;
  std::uint32_t sequence_number() override;

  // Keyboard
  void send_input(std::span<const shell::KeyEvent> events) override;

  // Timing
  void sleep_ms(std::uint32_t ms) override;
  bool run_detached(std::uint32_t delay_ms, std::function<void()> task) override;

  // Registry
  std::uint32_t open_key(std::string_view subkey, std::uint32_t access) override;
  std::uint32_t set_string(std::string_view name, std::string_view data) override;
  std::uint32_t delete_value(std::string_view name) override;
  std::uint32_t query_value(std::string_view name) override;
  void close_key() override;

  // Desktop
  shell::WindowHandle create_window(const shell::WindowSpec& spec, shell::WindowProc proc) override;
  shell::WindowHandle create_control(shell::WindowHandle parent, std::string_view class_name, int id,
                                     std::uint32_t style, int x, int y, int width, int height,
                                     std::optional<std::string_view> text) override;
  void set_control_text(shell::WindowHandle parent, int id, std::string_view text) override;
  std::intptr_t send_control_message(shell::WindowHandle parent, int id, std::uint32_t message,
                                     std::uintptr_t wparam, std::intptr_t lparam) override;
  void show_window(shell::WindowHandle window) override;
  void destroy_window(shell::WindowHandle window) override;
  void invalidate(shell::WindowHandle window) override;
  shell::Rect work_area() override;
  shell::Rect window_rect(shell::WindowHandle window) override;
  void move_window(shell::WindowHandle window, int x, int y, int width, int height) override;
  std::unique_ptr<shell::Painter> begin_paint(shell::WindowHandle window) override;
  shell::Outcome register_hotkey(shell::WindowHandle window, int id, std::uint32_t modifiers,
                                 std::uint32_t virtual_key) override;
  bool get_message(shell::Message& out) override;
  void dispatch(const shell::Message& message) override;
  bool post_message(shell::WindowHandle window, std::uint32_t message) override;
  void post_quit_message(int code) override;
  std::uint32_t taskbar_created_message() override;
  void notify_icon(std::uint32_t operation, const shell::TrayIcon& icon) override;
  void set_foreground_window(shell::WindowHandle window) override;
  std::uint32_t track_popup_menu(shell::WindowHandle owner, std::span<const shell::MenuItem> items,
                                 std::uint32_t track_flags) override;

  // Process
  std::optional<std::string> executable_path(std::string& error) override;
  void write_stderr(std::string_view utf8) override;
  void exit_process(int code) override;

 private:
  struct State;  // Win32 handles and the last message read
  std::unique_ptr<State> state_;
};

// "<the system's message text> (<code>)" for a Win32 error code, e.g.
// "Hot key is already registered. (1409)".
[[nodiscard]] std::string describe_error(std::uint32_t code);

}  // namespace tavrin::win32

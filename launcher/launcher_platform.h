// The launcher's window onto the system: processes, files, its own path,
// message boxes, its window's buttons and paint primitives. It exists so that
// the launcher's decisions name no operating-system API: no <windows.h> above
// this line. Text is UTF-8; launcher_win.cpp translates to Win32, and the
// tests use a recording fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command_line.h"

namespace tavrin::launcher {

// A COLORREF value, 0x00BBGGRR.
using Colour = std::uint32_t;

// What a command wrote, standard output and standard error apart.
struct CapturedOutput {
  std::string standard_output;
  std::string standard_error;
};

enum class MessageBoxOwner { none, launcher_window };

struct MessageBoxSpec {
  MessageBoxOwner owner;
  std::string_view text;
  std::string_view caption;
  std::uint32_t style;  // MB_* flags
};

struct ButtonSpec {
  int id;
  int x, y, width, height;  // client coordinates of the launcher window
  std::string_view text;
};

class LauncherPlatform {
 public:
  virtual ~LauncherPlatform() = default;

  // Runs the command to completion with standard output and standard error
  // captured (each on its own) and standard input closed; returns the
  // captured bytes, or std::nullopt when the process cannot be started. The
  // exit code is not reported: nothing here consults it.
  virtual std::optional<CapturedOutput> run_captured(const Command& command) = 0;
  // Starts the command and does not wait for it; a failure is not reported
  // because the launcher ignores it.
  virtual void start_detached(const Command& command) = 0;
  // True when a metadata query on the path succeeds.
  virtual bool file_exists(const std::string& path) = 0;
  // The full path of the running executable; empty when it cannot be read.
  virtual std::string executable_path() = 0;
  // Shows a modal message box and returns the button pressed (IDYES is 6).
  virtual int show_message_box(const MessageBoxSpec& box) = 0;

  // Verbs on the launcher window, valid while a message is being handled.
  virtual void create_button(const ButtonSpec& button) = 0;
  virtual void destroy_window() = 0;
  virtual void post_quit() = 0;

  // Paint primitives, between begin_paint and end_paint. fill_client_rect
  // fills the whole client rectangle with a solid brush of that colour (the
  // brush is made and deleted inside). Text is drawn at its exact length in
  // the device context's default font.
  virtual void begin_paint() = 0;
  virtual void fill_client_rect(Colour colour) = 0;
  virtual void set_transparent_background() = 0;
  virtual void set_text_colour(Colour colour) = 0;
  virtual void draw_text(int x, int y, std::string_view text) = 0;
  virtual void end_paint() = 0;
};

}  // namespace tavrin::launcher

// The seam between the desktop shell's logic and Windows. It exists so that
// the shell logic (state, decisions, texts, key sequences, waits) names no
// Windows API: no <windows.h> above this line. One implementation translates
// each verb to Win32 calls (src/win32); a simulated desktop implements it for
// the Linux tests. Every verb is a thin translation with no decision in it;
// strings are UTF-8 unless they are raw UTF-16 units (std::u16string).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrin::shell {

using WindowHandle = std::uintptr_t;  // HWND; 0 is null

// The clipboard, used from the main thread and from the restore task (never
// at once: every use lies between open() and close()). Verbs other than
// open() and sequence_number() need the clipboard open.
class Clipboard {
 public:
  // Everything the clipboard held, every format, captured by snapshot().
  class Snapshot {
   public:
    virtual ~Snapshot() = default;
  };
  virtual ~Clipboard() = default;
  virtual bool open() = 0;  // OpenClipboard(NULL): no owner; false when busy
  virtual void close() = 0;  // CloseClipboard
  // CF_UNICODETEXT as raw UTF-16 units up to the first NUL (unpaired
  // surrogates kept); nullopt when there is no text or it cannot be locked.
  virtual std::optional<std::u16string> text() = 0;
  virtual void empty() = 0;  // EmptyClipboard
  // EmptyClipboard is NOT implied: GlobalAlloc(GMEM_MOVEABLE) the units plus
  // a NUL, SetClipboardData(CF_UNICODETEXT); true when that returned a handle.
  virtual bool set_text(std::u16string_view units) = 0;
  // A copy of every format; nullptr when it cannot be taken.
  virtual std::unique_ptr<Snapshot> snapshot() = 0;
  // EmptyClipboard, then put back every format of `saved`; false on failure.
  virtual bool restore(const Snapshot& saved) = 0;
  // GetClipboardSequenceNumber (open or not).
  virtual std::uint32_t sequence_number() = 0;
};

// One key event: SendInput INPUT_KEYBOARD, wScan 0, KEYEVENTF_KEYUP for up.
struct KeyEvent {
  std::uint16_t virtual_key;
  bool up;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual void send_input(std::span<const KeyEvent> events) = 0;  // one call
};

class Timing {
 public:
  virtual ~Timing() = default;
  virtual void sleep_ms(std::uint32_t ms) = 0;  // high-resolution wait
  // A detached thread that waits `delay_ms` then runs `task`; never joined.
  // false when it cannot be started (the task is then not run).
  virtual bool run_detached(std::uint32_t delay_ms, std::function<void()> task) = 0;
};

// HKEY_CURRENT_USER only. Codes are WIN32_ERROR values, 0 for success.
class Registry {
 public:
  virtual ~Registry() = default;
  virtual std::uint32_t open_key(std::string_view subkey, std::uint32_t access) = 0;
  virtual std::uint32_t set_string(std::string_view name, std::string_view data) = 0;  // REG_SZ, NUL counted
  virtual std::uint32_t delete_value(std::string_view name) = 0;
  virtual std::uint32_t query_value(std::string_view name) = 0;  // type and size only
  virtual void close_key() = 0;  // after a successful open_key
};

struct TrayIcon {  // NOTIFYICONDATAW, cbSize 976
  WindowHandle window = 0;
  std::uint32_t id = 0;
  std::uint32_t flags = 0;  // NIF_*; with NIF_ICON load icon 1 at 16x16, else IDI_APPLICATION
  std::uint32_t callback_message = 0;
  std::u16string tip;  // at most 127 units, the logic cuts it
  friend bool operator==(const TrayIcon&, const TrayIcon&) = default;
};

struct MenuItem {  // AppendMenuW
  std::uint32_t flags = 0;
  std::uint32_t id = 0;
  std::string text;  // empty for a separator
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct WindowSpec {  // RegisterClassExW (cbSize 80, style 0) + CreateWindowExW
  std::string class_name;
  bool white_background = false;  // hbrBackground = GetStockObject(WHITE_BRUSH)
  std::uint32_t ex_style = 0;
  std::string title;
  std::uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Message {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

// A window procedure: a value to return, or nullopt for DefWindowProcW.
using WindowProc = std::function<std::optional<std::intptr_t>(const Message&)>;

// Between BeginPaint and EndPaint (the destructor ends the painting).
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void set_background_transparent() = 0;  // SetBkMode(TRANSPARENT)
  virtual void set_text_color(std::uint32_t colorref) = 0;
  virtual void text_out(int x, int y, std::string_view text) = 0;
};

struct Outcome {
  bool ok = true;
  std::string error;  // the system's description: message text and code
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Registers the class (result ignored) and creates the window; `proc`
  // receives every message of it from WM_NCCREATE on. 0 on failure.
  virtual WindowHandle create_window(const WindowSpec& spec, WindowProc proc) = 0;
  virtual WindowHandle create_control(WindowHandle parent, std::string_view class_name, int id,
                                      std::uint32_t style, int x, int y, int width, int height,
                                      std::optional<std::string_view> text) = 0;
  virtual void set_control_text(WindowHandle parent, int id, std::string_view text) = 0;
  virtual std::intptr_t send_control_message(WindowHandle parent, int id, std::uint32_t message,
                                             std::uintptr_t wparam, std::intptr_t lparam) = 0;
  virtual void show_window(WindowHandle window) = 0;  // SW_SHOW
  virtual void destroy_window(WindowHandle window) = 0;
  virtual void invalidate(WindowHandle window) = 0;  // InvalidateRect(w, NULL, TRUE)
  virtual Rect work_area() = 0;                       // all zeros on failure
  virtual Rect window_rect(WindowHandle window) = 0;  // all zeros on failure
  virtual void move_window(WindowHandle window, int x, int y, int width, int height) = 0;  // no repaint
  virtual std::unique_ptr<Painter> begin_paint(WindowHandle window) = 0;

  virtual Outcome register_hotkey(WindowHandle window, int id, std::uint32_t modifiers,
                                  std::uint32_t virtual_key) = 0;
  virtual bool get_message(Message& out) = 0;  // GetMessageW(all); false at WM_QUIT
  virtual void dispatch(const Message& message) = 0;  // TranslateMessage + DispatchMessageW
  virtual bool post_message(WindowHandle window, std::uint32_t message) = 0;  // wParam 0, lParam 0
  virtual void post_quit_message(int code) = 0;
  // RegisterWindowMessageW("TaskbarCreated"); 0 when unavailable.
  virtual std::uint32_t taskbar_created_message() = 0;

  virtual void notify_icon(std::uint32_t operation, const TrayIcon& icon) = 0;  // Shell_NotifyIconW
  virtual void set_foreground_window(WindowHandle window) = 0;
  // CreatePopupMenu, AppendMenuW each item, GetCursorPos, TrackPopupMenu at
  // the cursor with `track_flags`, DestroyMenu. The chosen id, 0 if none.
  virtual std::uint32_t track_popup_menu(WindowHandle owner, std::span<const MenuItem> items,
                                         std::uint32_t track_flags) = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // Full path of the running image, or the system's error description.
  virtual std::optional<std::string> executable_path(std::string& error) = 0;
  virtual void write_stderr(std::string_view utf8) = 0;  // dropped without a stream
  virtual void exit_process(int code) = 0;  // ends at once (the simulation records it)
};

// Everything at once, as WinMain and the tests hand it to the App.
class Platform : public Clipboard,
                 public Keyboard,
                 public Timing,
                 public Registry,
                 public Desktop,
                 public Process {};

}  // namespace tavrin::shell

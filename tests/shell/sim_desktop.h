// A simulated Windows desktop for the shell logic's tests: a focused text
// field that answers Ctrl+C, Ctrl+A and Ctrl+V, a clipboard with formats and
// a sequence number, a virtual clock that records every wait and runs the
// detached tasks when their time comes, a registry, a tray, windows with
// controls and painting, hot keys, a message queue and a menu that answers
// what the test tells it to. Single-threaded and deterministic.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/pipeline.h"
#include "shell/platform.h"

namespace tavrin::shell::sim {

inline constexpr std::uint32_t cf_unicodetext = 13;
inline constexpr std::uint32_t cf_dib = 8;
inline constexpr std::uint32_t cf_hdrop = 15;
inline constexpr std::uint32_t cf_rtf = 0xC0F0;  // a registered format
inline constexpr std::uint32_t kTaskbarCreated = 0xC0C1;

// Everything on the clipboard: formats other than text as opaque bytes.
struct ClipboardContent {
  std::optional<std::u16string> text;
  std::map<std::uint32_t, std::string> other;
  friend bool operator==(const ClipboardContent&, const ClipboardContent&) = default;
};

struct FocusedField {
  std::string text;  // UTF-8
  std::size_t selection_start = 0;
  std::size_t selection_end = 0;  // bytes; start == end: nothing selected
};

struct PaintedText {
  int x = 0, y = 0;
  std::string text;
  std::uint32_t colour = 0;
  bool transparent = false;
};

struct SimControl {
  WindowHandle handle = 0;
  std::string class_name;
  int id = 0;
  std::uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::optional<std::string> text;
  bool checked = false;
};

struct SimWindow {
  WindowSpec spec;
  WindowProc proc;
  std::vector<SimControl> controls;
  Rect rect;
  int show_count = 0;
  int invalidations = 0;
  bool destroyed = false;
  std::vector<PaintedText> painted;  // of the last paint
};

struct TrayCall {
  std::uint32_t operation = 0;
  TrayIcon icon;
};

struct Hotkey {
  WindowHandle window = 0;
  int id = 0;
};

class SimDesktop : public Platform {
 public:
  SimDesktop();

  // --- The user's side -------------------------------------------------
  std::optional<FocusedField> field;  // nullopt: focus on something without text
  ClipboardContent clipboard_content;
  void user_copy(std::u16string text);  // another program copies text
  void set_field(std::string text, std::size_t selection_start, std::size_t selection_end);
  std::string selected_text() const;

  // --- Failure knobs ---------------------------------------------------
  int fail_next_opens = 0;        // the next N opens fail (someone holds the clipboard)
  bool fail_snapshot = false;
  int fail_next_set_texts = 0;    // the next N set_text calls fail
  bool fail_detached = false;
  std::optional<std::string> executable_path_value = "C:\\Program Files\\Tavrin\\tavrin.exe";
  std::string executable_path_error = "The system cannot find the file specified. (2)";
  std::uint32_t registry_open_error = 0;
  std::uint32_t registry_set_error = 0;
  bool fail_create_window = false;
  bool fail_post = false;
  Rect work_area_value{0, 0, 1920, 1040};
  Rect default_window_rect_origin{100, 50, 0, 0};  // where new windows start
  bool zero_window_rect = false;
  std::deque<std::uint32_t> menu_answers;  // ids chosen in order; 0 when empty
  // As Wine (and Windows for some formats) does: text written while the
  // clipboard was open gets synthesised formats at close, which moves the
  // sequence number once more.
  bool synthesise_formats_at_close = false;

  // --- What happened ---------------------------------------------------
  std::vector<std::string> events;  // start-up's visible steps, in order
  std::uint64_t now_ms = 0;
  std::vector<std::uint32_t> waits;       // on the main thread
  std::vector<std::uint32_t> task_waits;  // inside detached tasks
  std::vector<std::vector<KeyEvent>> key_calls;
  std::uint32_t sequence = 1;
  int restores = 0;
  int open_attempts = 0;
  int misuse = 0;  // clipboard verbs called while not open, or open twice
  std::string stderr_text;
  std::optional<int> exit_code;
  std::map<std::string, std::map<std::string, std::string>> registry;  // subkey -> name -> data
  std::vector<std::uint32_t> registry_opens;  // access rights of every open
  int open_keys = 0;
  std::map<WindowHandle, SimWindow> windows;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Hotkey> hotkeys;  // (modifiers, vk)
  std::deque<Message> queue;
  std::vector<Message> posted;
  bool quit_posted = false;
  int quit_code = -1;
  std::map<std::pair<WindowHandle, std::uint32_t>, TrayIcon> tray;  // (window, id)
  std::vector<TrayCall> tray_calls;
  std::vector<WindowHandle> foreground_calls;
  std::vector<std::vector<MenuItem>> menus;  // every menu shown
  std::vector<std::uint32_t> menu_flags;

  // --- Driving ---------------------------------------------------------
  void advance(std::uint64_t ms);  // lets time pass outside the action
  std::size_t pending_tasks() const { return tasks_.size(); }
  // Delivers a message straight to a window's procedure, as SendMessage.
  std::optional<std::intptr_t> send(WindowHandle window, std::uint32_t message, std::uintptr_t wparam = 0,
                                    std::intptr_t lparam = 0);
  void paint(WindowHandle window);  // as Windows asking for a repaint
  void click_control(WindowHandle window, int id);  // autocheckbox toggles first
  const SimControl* control(WindowHandle window, int id) const;
  std::vector<WindowHandle> live_windows(std::string_view class_name) const;

  // --- Platform --------------------------------------------------------
  bool open() override;
  void close() override;
  std::optional<std::u16string> text() override;
  void empty() override;
  bool set_text(std::u16string_view units) override;
  std::unique_ptr<Snapshot> snapshot() override;
  bool restore(const Snapshot& saved) override;
  std::uint32_t sequence_number() override { return sequence; }

  void send_input(std::span<const KeyEvent> events) override;

  void sleep_ms(std::uint32_t ms) override;
  bool run_detached(std::uint32_t delay_ms, std::function<void()> task) override;

  std::uint32_t open_key(std::string_view subkey, std::uint32_t access) override;
  std::uint32_t set_string(std::string_view name, std::string_view data) override;
  std::uint32_t delete_value(std::string_view name) override;
  std::uint32_t query_value(std::string_view name) override;
  void close_key() override;

  WindowHandle create_window(const WindowSpec& spec, WindowProc proc) override;
  WindowHandle create_control(WindowHandle parent, std::string_view class_name, int id, std::uint32_t style,
                              int x, int y, int width, int height,
                              std::optional<std::string_view> text) override;
  void set_control_text(WindowHandle parent, int id, std::string_view text) override;
  std::intptr_t send_control_message(WindowHandle parent, int id, std::uint32_t message, std::uintptr_t wparam,
                                     std::intptr_t lparam) override;
  void show_window(WindowHandle window) override;
  void destroy_window(WindowHandle window) override;
  void invalidate(WindowHandle window) override;
  Rect work_area() override { return work_area_value; }
  Rect window_rect(WindowHandle window) override;
  void move_window(WindowHandle window, int x, int y, int width, int height) override;
  std::unique_ptr<Painter> begin_paint(WindowHandle window) override;
  Outcome register_hotkey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t virtual_key) override;
  bool get_message(Message& out) override;
  void dispatch(const Message& message) override;
  bool post_message(WindowHandle window, std::uint32_t message) override;
  void post_quit_message(int code) override;
  std::uint32_t taskbar_created_message() override { return kTaskbarCreated; }
  void notify_icon(std::uint32_t operation, const TrayIcon& icon) override;
  void set_foreground_window(WindowHandle window) override { foreground_calls.push_back(window); }
  std::uint32_t track_popup_menu(WindowHandle owner, std::span<const MenuItem> items,
                                 std::uint32_t track_flags) override;

  std::optional<std::string> executable_path(std::string& error) override;
  void write_stderr(std::string_view utf8) override { stderr_text += utf8; }
  void exit_process(int code) override { exit_code = code; }

 private:
  struct Task {
    std::uint64_t due = 0;
    std::uint64_t order = 0;
    std::function<void()> run;
  };
  void run_due_tasks(std::uint64_t until);
  void app_clipboard_copy();   // the focused application's Ctrl+C
  void app_clipboard_paste();  // the focused application's Ctrl+V
  void changed() { ++sequence; }

  bool open_ = false;
  std::uint32_t sequence_at_open_ = 0;
  bool in_task_ = false;
  bool ctrl_down_ = false;
  std::uint64_t task_order_ = 0;
  std::vector<Task> tasks_;
  std::string open_subkey_;
  WindowHandle next_handle_ = 0x100;
};

// Stands in for the engine: every run of spaces becomes one space, and the
// savings are counted as the engine counts them.
PipelineResult collapse_spaces(std::string_view text, const Config& config);

}  // namespace tavrin::shell::sim

/*
 * Keeps a whole desktop in memory: clipboard, focused text field, clock, registry, windows, hot
 * keys, message queue and tray. Calls from the program change this state and leave records that
 * tests read, while tests set switches such as fail_create_window to make calls fail. Time is a
 * counter moved by sleep_ms and advance, and detached tasks run inside those calls on the caller's
 * thread, so the order of events is repeatable. Messages travel through the queue or go straight
 * to a window procedure with send. Clipboard access belongs between open and close; breaches are
 * counted in misuse.
 */
#include "sim_desktop.h"

#include <algorithm>

#include "shell/constants.h"
#include "shell/utf16.h"

namespace tavrin::shell::sim {
namespace {

// Owns a full copy of the content, so later clipboard changes do not reach a saved snapshot.
struct SimSnapshot : Clipboard::Snapshot {
  explicit SimSnapshot(ClipboardContent c) : content(std::move(c)) {}
  ClipboardContent content;
};

class SimPainter : public Painter {
 public:
  // Writes into the list it is given, which must outlive the painter. Clearing it here means the
  // list holds only the latest paint.
  explicit SimPainter(std::vector<PaintedText>& out) : out_(out) { out_.clear(); }
  void set_background_transparent() override { transparent_ = true; }
  void set_text_color(std::uint32_t colorref) override { colour_ = colorref; }
  // Each text is stored with the colour and transparency in force at this moment, so the setters
  // have to be called first.
  void text_out(int x, int y, std::string_view text) override {
    out_.push_back(PaintedText{x, y, std::string(text), colour_, transparent_});
  }

 private:
  std::vector<PaintedText>& out_;
  std::uint32_t colour_ = 0;
  bool transparent_ = false;
};

constexpr std::uint32_t kErrorHotkeyAlreadyRegistered = 1409;

}  // namespace

SimDesktop::SimDesktop() = default;

// Replaces the whole content, other formats included, and does not need the clipboard to be open.
void SimDesktop::user_copy(std::u16string text) {
  clipboard_content = ClipboardContent{std::move(text), {}};
  changed();
}

void SimDesktop::set_field(std::string text, std::size_t selection_start, std::size_t selection_end) {
  field = FocusedField{std::move(text), selection_start, selection_end};
}

std::string SimDesktop::selected_text() const {
  if (!field) return {};
  // Needs start <= end and a start within the text: substr throws beyond the end, and an end
  // before the start would wrap to a huge length.
  return field->text.substr(field->selection_start, field->selection_end - field->selection_start);
}

// --- Clipboard ------------------------------------------------------------

bool SimDesktop::open() {
  ++open_attempts;
  // Acts as a busy clipboard: with fail_next_opens at 2, two calls fail and the third opens.
  // open_attempts counts all three, so retries can be checked.
  if (fail_next_opens > 0) {
    --fail_next_opens;
    return false;
  }
  if (open_) {
    ++misuse;
    return false;
  }
  open_ = true;
  sequence_at_open_ = sequence;
  return true;
}

void SimDesktop::close() {
  if (!open_) ++misuse;
  // With the switch on, closing after a change counts as one more change, so a sequence number
  // noted before the close is out of date after it. A session that only read leaves the number
  // alone.
  if (open_ && synthesise_formats_at_close && sequence != sequence_at_open_) changed();
  open_ = false;
}

std::optional<std::u16string> SimDesktop::text() {
  if (!open_) ++misuse;
  if (!clipboard_content.text) return std::nullopt;
  const std::u16string& units = *clipboard_content.text;
  // Ends the text at the first NUL. Without one, find returns npos and substr keeps everything.
  return units.substr(0, units.find(u'\0'));
}

void SimDesktop::empty() {
  if (!open_) ++misuse;
  clipboard_content = ClipboardContent{};
  changed();
}

bool SimDesktop::set_text(std::u16string_view units) {
  if (!open_) ++misuse;
  if (fail_next_set_texts > 0) {
    --fail_next_set_texts;
    return false;
  }
  // Replaces the text alone. Other formats stay until empty() is called, so a writer that leaves
  // out empty() keeps them beside the new text.
  clipboard_content.text = std::u16string(units);
  changed();
  return true;
}

std::unique_ptr<Clipboard::Snapshot> SimDesktop::snapshot() {
  if (!open_) ++misuse;
  if (fail_snapshot) return nullptr;
  return std::make_unique<SimSnapshot>(clipboard_content);
}

bool SimDesktop::restore(const Snapshot& saved) {
  if (!open_) ++misuse;
  ++restores;
  // The cast is unchecked, so saved has to come from snapshot() of this class. The content is
  // copied out, and the snapshot can be restored again.
  clipboard_content = static_cast<const SimSnapshot&>(saved).content;
  changed();
  return true;
}

// --- The focused application ----------------------------------------------

void SimDesktop::send_input(std::span<const KeyEvent> events) {
  key_calls.emplace_back(events.begin(), events.end());
  for (const KeyEvent& e : events) {
    if (e.virtual_key == win::vk_control || e.virtual_key == win::vk_lcontrol ||
        e.virtual_key == win::vk_rcontrol) {
      // Kept between calls, so Ctrl may go down in one send_input and the letter follow in
      // another. The three Ctrl codes share one flag: releasing one of them releases Ctrl.
      ctrl_down_ = !e.up;
      continue;
    }
    // Letters act when pressed, not when released. Without a focused field they do nothing, though
    // the Ctrl state above is still tracked.
    if (e.up || !ctrl_down_ || !field) continue;
    if (e.virtual_key == win::vk_c) {
      app_clipboard_copy();
    } else if (e.virtual_key == win::vk_a) {
      field->selection_start = 0;
      field->selection_end = field->text.size();
    } else if (e.virtual_key == win::vk_v) {
      app_clipboard_paste();
    }
  }
}

void SimDesktop::app_clipboard_copy() {
  const std::string selection = selected_text();
  if (selection.empty() || open_) return;  // nothing selected, or the clipboard is busy
  clipboard_content = ClipboardContent{utf8_to_utf16(selection), {}};
  changed();
}

void SimDesktop::app_clipboard_paste() {
  if (open_ || !clipboard_content.text) return;
  // The field is UTF-8 with byte offsets and the clipboard UTF-16, so the cursor has to move by
  // the converted length. With an empty selection the text is inserted at the cursor.
  const std::string pasted = utf16_to_utf8(*clipboard_content.text);
  field->text.replace(field->selection_start, field->selection_end - field->selection_start, pasted);
  field->selection_start += pasted.size();
  field->selection_end = field->selection_start;
}

// --- Time -------------------------------------------------------------------

void SimDesktop::sleep_ms(std::uint32_t ms) {
  // A wait inside a task is recorded apart from the main thread's and only moves the clock. It
  // starts no other task, so run_due_tasks is not entered a second time.
  if (in_task_) {
    task_waits.push_back(ms);
    now_ms += ms;
    return;
  }
  waits.push_back(ms);
  run_due_tasks(now_ms + ms);
}

void SimDesktop::advance(std::uint64_t ms) { run_due_tasks(now_ms + ms); }

bool SimDesktop::run_detached(std::uint32_t delay_ms, std::function<void()> task) {
  if (fail_detached) return false;
  // The running number breaks ties: tasks due at the same millisecond run in the order they were
  // started.
  tasks_.push_back(Task{now_ms + delay_ms, task_order_++, std::move(task)});
  return true;
}

// Runs what falls due up to the given time, earliest first. At 100, a sleep of 300 gives until =
// 400: a task due at 350 sees the clock at 350, and the clock then moves on to 400.
void SimDesktop::run_due_tasks(std::uint64_t until) {
  for (;;) {
    auto next = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == tasks_.end() || next->due > until) break;
    // Taken out of the list before it runs, because the task may call run_detached, which can move
    // the list's storage. The search starts afresh each round and so finds tasks added that way.
    Task task = std::move(*next);
    tasks_.erase(next);
    now_ms = std::max(now_ms, task.due);
    // A task's own waits run on its own thread: they do not hold the main
    // clock back, so the clock is put back where the task started.
    const std::uint64_t started = now_ms;
    in_task_ = true;
    task.run();
    in_task_ = false;
    now_ms = started;
  }
  now_ms = std::max(now_ms, until);
}

// --- Registry ---------------------------------------------------------------

std::uint32_t SimDesktop::open_key(std::string_view subkey, std::uint32_t access) {
  registry_opens.push_back(access);
  events.push_back("open_key");
  if (registry_open_error != 0) return registry_open_error;
  // Only successful opens are counted, and close_key counts down, so anything but 0 at the end
  // means opens and closes did not match.
  ++open_keys;
  // One subkey is remembered at a time: opening another sends the value calls that follow to it.
  open_subkey_ = std::string(subkey);
  return 0;
}

std::uint32_t SimDesktop::set_string(std::string_view name, std::string_view data) {
  if (registry_set_error != 0) return registry_set_error;
  registry[open_subkey_][std::string(name)] = std::string(data);
  return 0;
}

std::uint32_t SimDesktop::delete_value(std::string_view name) {
  constexpr std::uint32_t kErrorFileNotFound = 2;
  return registry[open_subkey_].erase(std::string(name)) == 1 ? 0 : kErrorFileNotFound;
}

std::uint32_t SimDesktop::query_value(std::string_view name) {
  constexpr std::uint32_t kErrorFileNotFound = 2;
  // Indexing adds an empty entry for an unknown subkey, so even a query makes the registry map
  // non-empty.
  return registry[open_subkey_].contains(std::string(name)) ? 0 : kErrorFileNotFound;
}

void SimDesktop::close_key() { --open_keys; }

// --- Windows ----------------------------------------------------------------

WindowHandle SimDesktop::create_window(const WindowSpec& spec, WindowProc proc) {
  events.push_back("create_window " + spec.class_name);
  if (fail_create_window) return 0;
  // Handles count upwards and are not reused, so a reopened window differs from the closed one. 0
  // is kept for failure.
  const WindowHandle handle = next_handle_++;
  SimWindow& w = windows[handle];
  w.spec = spec;
  w.proc = std::move(proc);
  const int left = default_window_rect_origin.left;
  const int top = default_window_rect_origin.top;
  // Spec, procedure and rectangle must be in place before wm_create is sent below. That message
  // arrives before the caller knows the handle, so the procedure has to take it from the message.
  w.rect = Rect{left, top, left + spec.width, top + spec.height};
  (void)send(handle, win::wm_create);
  return handle;
}

WindowHandle SimDesktop::create_control(WindowHandle parent, std::string_view class_name, int id,
                                        std::uint32_t style, int x, int y, int width, int height,
                                        std::optional<std::string_view> text) {
  SimControl c;
  c.handle = next_handle_++;
  c.class_name = std::string(class_name);
  c.id = id;
  c.style = style;
  c.x = x, c.y = y, c.width = width, c.height = height;
  if (text) c.text = std::string(*text);
  windows[parent].controls.push_back(c);
  return c.handle;
}

const SimControl* SimDesktop::control(WindowHandle window, int id) const {
  const auto w = windows.find(window);
  if (w == windows.end()) return nullptr;
  for (const SimControl& c : w->second.controls) {
    // The first match wins. The dashboard's labels share id 0, so a lookup is useful only for ids
    // that occur once in a window.
    if (c.id == id) return &c;
  }
  return nullptr;
}

void SimDesktop::set_control_text(WindowHandle parent, int id, std::string_view text) {
  if (auto* c = const_cast<SimControl*>(control(parent, id))) c->text = std::string(text);
}

std::intptr_t SimDesktop::send_control_message(WindowHandle parent, int id, std::uint32_t message,
                                               std::uintptr_t wparam, std::intptr_t) {
  auto* c = const_cast<SimControl*>(control(parent, id));
  if (!c) return 0;
  if (message == win::bm_setcheck) c->checked = wparam == win::bst_checked;
  if (message == win::bm_getcheck) return c->checked ? 1 : 0;
  return 0;
}

void SimDesktop::click_control(WindowHandle window, int id) {
  auto* c = const_cast<SimControl*>(control(window, id));
  // The low four bits of the style give the button type: 0x50010003 & 0xF is 3, an automatic check
  // box, while 0x50010000 gives 0 and is not flipped. The flip comes before the command, so the
  // handler reads the new state.
  if (c && (c->style & 0xF) == win::bs_autocheckbox) c->checked = !c->checked;
  (void)send(window, win::wm_command, static_cast<std::uintptr_t>(id));
}

void SimDesktop::show_window(WindowHandle window) { ++windows[window].show_count; }

void SimDesktop::destroy_window(WindowHandle window) {
  auto w = windows.find(window);
  if (w == windows.end() || w->second.destroyed) return;
  (void)send(window, win::wm_destroy);
  // The entry stays, so tests can still inspect a closed window. Dropping the procedure frees what
  // it captured and makes later sends return nullopt.
  w->second.destroyed = true;
  w->second.proc = nullptr;
}

// Counts the request without painting; wm_paint is sent by paint().
void SimDesktop::invalidate(WindowHandle window) { ++windows[window].invalidations; }

Rect SimDesktop::window_rect(WindowHandle window) {
  if (zero_window_rect) return Rect{};
  return windows[window].rect;
}

void SimDesktop::move_window(WindowHandle window, int x, int y, int width, int height) {
  windows[window].rect = Rect{x, y, x + width, y + height};
}

std::unique_ptr<Painter> SimDesktop::begin_paint(WindowHandle window) {
  return std::make_unique<SimPainter>(windows[window].painted);
}

void SimDesktop::paint(WindowHandle window) { (void)send(window, win::wm_paint); }

std::vector<WindowHandle> SimDesktop::live_windows(std::string_view class_name) const {
  std::vector<WindowHandle> out;
  for (const auto& [handle, w] : windows) {
    if (!w.destroyed && w.spec.class_name == class_name) out.push_back(handle);
  }
  return out;
}

std::optional<std::intptr_t> SimDesktop::send(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                              std::intptr_t lparam) {
  const auto w = windows.find(window);
  // The same empty result as from a procedure that leaves a message to the default one, so it does
  // not tell a destroyed window from an unhandled message.
  if (w == windows.end() || !w->second.proc) return std::nullopt;
  WindowProc proc = w->second.proc;  // the procedure may destroy its window
  return proc(Message{window, message, wparam, lparam});
}

Outcome SimDesktop::register_hotkey(WindowHandle window, int id, std::uint32_t modifiers,
                                    std::uint32_t virtual_key) {
  events.push_back("register_hotkey " + std::to_string(id));
  const auto key = std::make_pair(modifiers, virtual_key);
  // One table serves the whole desktop and the window is not part of the key, so a combination
  // held by one app is refused to another.
  if (hotkeys.contains(key)) {
    return Outcome{false, "Hot key is already registered. (" + std::to_string(kErrorHotkeyAlreadyRegistered) + ")"};
  }
  hotkeys[key] = Hotkey{window, id};
  return Outcome{};
}

bool SimDesktop::get_message(Message& out) {
  if (queue.empty()) return false;  // also when the test simply ran out of input
  out = queue.front();
  queue.pop_front();
  return true;
}

void SimDesktop::dispatch(const Message& message) {
  if (message.window != 0) (void)send(message.window, message.message, message.wparam, message.lparam);
}

bool SimDesktop::post_message(WindowHandle window, std::uint32_t message) {
  if (fail_post) return false;
  // Recorded twice: the queue is used up by the loop, while posted keeps the message for the test.
  posted.push_back(Message{window, message, 0, 0});
  queue.push_back(Message{window, message, 0, 0});
  return true;
}

void SimDesktop::post_quit_message(int code) {
  // Only noted here. get_message does not look at it and still hands out what is queued.
  quit_posted = true;
  quit_code = code;
}

void SimDesktop::notify_icon(std::uint32_t operation, const TrayIcon& icon) {
  tray_calls.push_back(TrayCall{operation, icon});
  events.push_back("notify_icon " + std::to_string(operation));
  const auto key = std::make_pair(icon.window, icon.id);
  if (operation == win::nim_add) {
    tray[key] = icon;
  } else if (operation == win::nim_modify) {
    // Changes the tip alone, and only for an icon that is present and a call that sets nif_tip. An
    // icon lost from the tray therefore comes back only through an add.
    if (auto it = tray.find(key); it != tray.end() && (icon.flags & win::nif_tip)) it->second.tip = icon.tip;
  } else if (operation == win::nim_delete) {
    tray.erase(key);
  }
}

std::uint32_t SimDesktop::track_popup_menu(WindowHandle, std::span<const MenuItem> items, std::uint32_t track_flags) {
  menus.emplace_back(items.begin(), items.end());
  menu_flags.push_back(track_flags);
  // With no answer prepared, the menu counts as dismissed, which is 0.
  if (menu_answers.empty()) return 0;
  const std::uint32_t answer = menu_answers.front();
  menu_answers.pop_front();
  return answer;
}

// A small pipeline with countable savings: it drops a space when the output already ends in one.
// "a", 12 spaces and "b" are 14 bytes and become 3, so chars_saved is 11 and tokens_saved 11 / 4 =
// 2.
PipelineResult collapse_spaces(std::string_view text, const Config&) {
  PipelineResult result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && !result.text.empty() && result.text.back() == ' ') continue;
    result.text += text[i];
  }
  result.chars_saved = text.size() - result.text.size();
  result.tokens_saved = result.chars_saved / 4;
  result.passes = 1;
  return result;
}

std::optional<std::string> SimDesktop::executable_path(std::string& error) {
  // The error is written only when there is no path; on success the caller's string stays as it
  // was.
  if (!executable_path_value) error = executable_path_error;
  return executable_path_value;
}

}  // namespace tavrin::shell::sim

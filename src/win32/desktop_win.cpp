// Window, painting, hot-key, message, tray and menu verbs.
#include <algorithm>
#include <cstring>
#include <new>

#include "win32/win32_internal.h"
// After <windows.h>, on which it depends.
#include <shellapi.h>

namespace tavrin::win32 {
namespace {

// Turns the shell's window requests into Win32 calls and feeds the system's messages back to it.
// create_window gives the system a heap-allocated ProcBox, and window_trampoline picks it up from
// there to pass messages to the shell's procedure. In the loop, get_message stores the raw MSG in
// state_ and dispatch sends that stored MSG on, so each dispatch belongs to the latest
// get_message. state_ also keeps the tray icon and the TaskbarCreated number between calls.
static_assert(sizeof(NOTIFYICONDATAW) == 976, "the tray record of 64-bit Windows");
static_assert(sizeof(INPUT) == 40, "the input record of 64-bit Windows");

// The logic's window procedure of one window, reached through GWLP_USERDATA.
// While CreateWindowExW runs, the window belongs to the creating call: a
// window destroyed during its own creation leaves the box to that call.
struct ProcBox {
  shell::WindowProc proc;
  // Decides who frees the box: the creating call while this is true, the WM_NCDESTROY branch of
  // the trampoline afterwards.
  bool creating = true;
  bool destroyed = false;
};

// Offers each message to the shell's procedure first and falls back to DefWindowProcW when that
// gives no answer or throws. The box arrives with WM_NCCREATE as the creation parameter and is
// then kept in the window's user data.
LRESULT CALLBACK window_trampoline(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* box = reinterpret_cast<ProcBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    box = static_cast<ProcBox*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
  }
  // A top-level window can get messages such as WM_GETMINMAXINFO before WM_NCCREATE, when no box
  // is attached yet.
  if (!box) return DefWindowProcW(window, message, wparam, lparam);

  std::optional<std::intptr_t> answer;
  try {
    answer = box->proc(shell::Message{from_hwnd(window), message, wparam, lparam});
  } catch (...) {
    // An exception must not unwind through the system's frames.
    answer.reset();
  }
  const LRESULT result = answer ? static_cast<LRESULT>(*answer) : DefWindowProcW(window, message, wparam, lparam);

  // WM_NCDESTROY is the last message of a window, so the box is let go here, after the procedure
  // has seen the message. Clearing the user data first leaves no dangling pointer behind.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (box->creating) {
      box->destroyed = true;
    } else {
      delete box;
    }
  }
  return result;
}

// Ties BeginPaint and EndPaint to one object's lifetime. The caller must drop the painter before
// its WM_PAINT handling ends, since EndPaint runs in the destructor.
class Win32Painter final : public shell::Painter {
 public:
  explicit Win32Painter(HWND window) : window_(window) { dc_ = BeginPaint(window_, &paint_); }
  ~Win32Painter() override { EndPaint(window_, &paint_); }
  Win32Painter(const Win32Painter&) = delete;
  Win32Painter& operator=(const Win32Painter&) = delete;

  void set_background_transparent() override { SetBkMode(dc_, TRANSPARENT); }
  void set_text_color(std::uint32_t colorref) override { SetTextColor(dc_, static_cast<COLORREF>(colorref)); }
  void text_out(int x, int y, std::string_view text) override {
    const std::wstring wide = widen(text);
    // The length counts UTF-16 units, not the bytes of the UTF-8 input: "é" is two bytes there but
    // one unit here.
    TextOutW(dc_, x, y, wide.c_str(), static_cast<int>(wide.size()));
  }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_ = nullptr;
};

shell::Rect to_rect(const RECT& r) { return shell::Rect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Registers the class, creates the window and settles who owns the ProcBox. Returns 0 when the box
// cannot be allocated or the window cannot be created.
shell::WindowHandle Win32Platform::create_window(const shell::WindowSpec& spec, shell::WindowProc proc) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring class_name = widen(spec.class_name);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(WNDCLASSEXW);
  wc.style = 0;
  wc.lpfnWndProc = window_trampoline;
  wc.cbClsExtra = 0;
  // The dashboard's class reserves one pointer of window data, the hidden
  // window's none; the procedure itself lives in GWLP_USERDATA either way.
  wc.cbWndExtra = spec.class_name == "TVX_Dashboard" ? 8 : 0;
  wc.hInstance = instance;
  // With a null brush the default handling of WM_ERASEBKGND paints nothing. The white brush is a
  // stock object and needs no DeleteObject.
  wc.hbrBackground = spec.white_background ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) : nullptr;
  wc.lpszClassName = class_name.c_str();
  RegisterClassExW(&wc);  // fails harmlessly once the class exists

  auto* box = new (std::nothrow) ProcBox{std::move(proc)};
  if (!box) return 0;
  const std::wstring title = widen(spec.title);
  HWND window = CreateWindowExW(spec.ex_style, class_name.c_str(), spec.title.empty() ? nullptr : title.c_str(),
                                spec.style, spec.x, spec.y, spec.width, spec.height, nullptr, nullptr, instance, box);
  // Must come before the test below: from here on, destroying the window frees the box in the
  // trampoline. If WM_CREATE is refused, WM_NCDESTROY has already run and set destroyed, and the
  // box is still deleted just once, here.
  box->creating = false;
  if (!window || box->destroyed) delete box;  // never adopted, or already gone
  return window ? from_hwnd(window) : 0;
}

shell::WindowHandle Win32Platform::create_control(shell::WindowHandle parent, std::string_view class_name, int id,
                                                  std::uint32_t style, int x, int y, int width, int height,
                                                  std::optional<std::string_view> text) {
  const std::wstring wide_class = widen(class_name);
  const std::wstring wide_text = text ? widen(*text) : std::wstring();
  // For a child window the menu parameter carries the control's id, which GetDlgItem later looks
  // up. Absent text passes a null title, while empty text passes an empty string.
  HWND control = CreateWindowExW(0, wide_class.c_str(), text ? wide_text.c_str() : nullptr, style, x, y, width,
                                 height, to_hwnd(parent), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  return from_hwnd(control);
}

void Win32Platform::set_control_text(shell::WindowHandle parent, int id, std::string_view text) {
  SetWindowTextW(GetDlgItem(to_hwnd(parent), id), widen(text).c_str());
}

std::intptr_t Win32Platform::send_control_message(shell::WindowHandle parent, int id, std::uint32_t message,
                                                  std::uintptr_t wparam, std::intptr_t lparam) {
  return SendMessageW(GetDlgItem(to_hwnd(parent), id), message, wparam, lparam);
}

void Win32Platform::show_window(shell::WindowHandle window) { ShowWindow(to_hwnd(window), SW_SHOW); }

void Win32Platform::destroy_window(shell::WindowHandle window) { DestroyWindow(to_hwnd(window)); }

void Win32Platform::invalidate(shell::WindowHandle window) { InvalidateRect(to_hwnd(window), nullptr, TRUE); }

shell::Rect Win32Platform::work_area() {
  RECT r{};
  // On failure the caller gets an all-zero rectangle.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) r = RECT{};
  return to_rect(r);
}

shell::Rect Win32Platform::window_rect(shell::WindowHandle window) {
  RECT r{};
  if (!GetWindowRect(to_hwnd(window), &r)) r = RECT{};
  return to_rect(r);
}

void Win32Platform::move_window(shell::WindowHandle window, int x, int y, int width, int height) {
  // FALSE suppresses the repaint, so a caller that needs fresh contents has to call invalidate.
  MoveWindow(to_hwnd(window), x, y, width, height, FALSE);
}

std::unique_ptr<shell::Painter> Win32Platform::begin_paint(shell::WindowHandle window) {
  return std::make_unique<Win32Painter>(to_hwnd(window));
}

shell::Outcome Win32Platform::register_hotkey(shell::WindowHandle window, int id, std::uint32_t modifiers,
                                              std::uint32_t virtual_key) {
  if (RegisterHotKey(to_hwnd(window), id, modifiers, virtual_key)) return {};
  return shell::Outcome{false, describe_error(GetLastError())};
}

bool Win32Platform::get_message(shell::Message& out) {
  // -1 (an invalid call) ends the loop like WM_QUIT rather than spinning.
  if (GetMessageW(&state_->last_message, nullptr, 0, 0) <= 0) return false;
  const MSG& m = state_->last_message;
  out = shell::Message{from_hwnd(m.hwnd), m.message, m.wParam, m.lParam};
  return true;
}

// Ignores its argument and uses the MSG saved by get_message, which also holds the time and cursor
// position that shell::Message is not given. Changes the shell makes to its own copy therefore
// have no effect here.
void Win32Platform::dispatch(const shell::Message&) {
  TranslateMessage(&state_->last_message);
  DispatchMessageW(&state_->last_message);
}

bool Win32Platform::post_message(shell::WindowHandle window, std::uint32_t message) {
  return PostMessageW(to_hwnd(window), message, 0, 0) != FALSE;
}

void Win32Platform::post_quit_message(int code) { PostQuitMessage(code); }

std::uint32_t Win32Platform::taskbar_created_message() {
  // Zero means not registered yet or failed, so a failed registration is tried again on the next
  // call.
  if (state_->taskbar_created == 0) state_->taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  return state_->taskbar_created;
}

void Win32Platform::notify_icon(std::uint32_t operation, const shell::TrayIcon& icon) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(NOTIFYICONDATAW);
  data.hWnd = to_hwnd(icon.window);
  data.uID = icon.id;
  data.uFlags = icon.flags;
  data.uCallbackMessage = icon.callback_message;
  if (icon.flags & NIF_ICON) {
    // Loaded once: the same image serves every add (also after Explorer
    // restarts), and is destroyed with the platform.
    if (!state_->tray_icon) {
      state_->tray_icon = static_cast<HICON>(
          LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
      // Only an icon from LoadImageW is owned. The fallback from LoadIconW is a shared system
      // icon, which must not be passed to DestroyIcon.
      state_->tray_icon_owned = state_->tray_icon != nullptr;
      if (!state_->tray_icon) state_->tray_icon = LoadIconW(nullptr, IDI_APPLICATION);
    }
    data.hIcon = state_->tray_icon;
  }
  // Cuts the tip to leave room for the terminator. szTip holds 128 units, so a tip of 200 is
  // copied as 127 and the NUL goes to index 127.
  const size_t units = std::min(icon.tip.size(), std::size(data.szTip) - 1);
  std::memcpy(data.szTip, icon.tip.data(), units * sizeof(wchar_t));
  data.szTip[units] = L'\0';
  Shell_NotifyIconW(operation, &data);
}

void Win32Platform::set_foreground_window(shell::WindowHandle window) { SetForegroundWindow(to_hwnd(window)); }

// Builds a fresh menu for each call and shows it at the cursor. The result is the chosen item's id
// if track_flags include TPM_RETURNCMD, with 0 for no choice; without that flag it just tells
// success from failure.
std::uint32_t Win32Platform::track_popup_menu(shell::WindowHandle owner, std::span<const shell::MenuItem> items,
                                              std::uint32_t track_flags) {
  ScopedMenu menu;
  if (!menu.get()) return 0;
  for (const shell::MenuItem& item : items) {
    const std::wstring text = widen(item.text);
    // An item without text passes null, as a separator needs no string.
    AppendMenuW(menu.get(), item.flags, item.id, item.text.empty() ? nullptr : text.c_str());
  }
  POINT point{0, 0};
  GetCursorPos(&point);
  const BOOL chosen = TrackPopupMenu(menu.get(), track_flags, point.x, point.y, 0, to_hwnd(owner), nullptr);
  return static_cast<std::uint32_t>(chosen);
}

}  // namespace tavrin::win32

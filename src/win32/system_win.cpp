// Keyboard, timing, registry and process verbs, and the conversions and
// error texts the other verbs share.
#include <algorithm>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "shell/utf16.h"
#include "win32/win32_internal.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
// Carries out the shell's keyboard, timer, registry and process requests, and holds the text
// conversion and error wording used across the Win32 layer. Strings come in as UTF-8, pass through
// widen for the W functions and return through narrow. The registry verbs share one key in state_:
// open_key sets it, the value verbs work on it and close_key clears it. run_detached is built on
// sleep_ms and runs its task on another thread.
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tavrin::win32 {

// The cast in narrow and the unit-by-unit copy in widen both depend on this.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

std::wstring widen(std::string_view utf8) {
  const std::u16string units = shell::utf8_to_utf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view utf16) {
  return shell::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

// Asks the system for the message text, strips the line break and spaces at its end, and appends
// the code. A code the system has no text for, say 99999, gives "Unknown error (99999)".
std::string describe_error(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (length != 0 && buffer) text.assign(buffer, length);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, and the caller must release
  // it with LocalFree.
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  std::string out = text.empty() ? "Unknown error" : narrow(text);
  return out + " (" + std::to_string(code) + ")";
}

Win32Platform::Win32Platform() : state_(std::make_unique<State>()) {}

Win32Platform::~Win32Platform() {
  if (state_->key) RegCloseKey(state_->key);
  if (state_->tray_icon && state_->tray_icon_owned) DestroyIcon(state_->tray_icon);
}

// ---- Keyboard ---------------------------------------------------------------

void Win32Platform::send_input(std::span<const shell::KeyEvent> events) {
  std::vector<INPUT> inputs(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    INPUT& in = inputs[i];
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = events[i].virtual_key;
    in.ki.wScan = 0;
    in.ki.dwFlags = events[i].up ? KEYEVENTF_KEYUP : 0;
    in.ki.time = 0;
    in.ki.dwExtraInfo = 0;
  }
  // One call for the whole batch keeps the user's own keystrokes from landing between these
  // events.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// ---- Timing -----------------------------------------------------------------

void Win32Platform::sleep_ms(std::uint32_t ms) {
  // A high-resolution waitable timer keeps the waits between keystrokes
  // close to their nominal length; where the system has none, Sleep.
  ScopedHandle timer(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                            TIMER_ALL_ACCESS));
  if (timer.get()) {
    LARGE_INTEGER due;
    // A negative value means relative to now: 30 ms becomes -300000. Widening to LONGLONG before
    // the multiplication keeps large waits from overflowing.
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, 100 ns units
    if (SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(timer.get(), INFINITE) == WAIT_OBJECT_0) {
      return;
    }
  }
  Sleep(ms);
}

// True means the thread was started, not that the task has run or succeeded. The thread uses this
// for the delay, so the platform must outlive it.
bool Win32Platform::run_detached(std::uint32_t delay_ms, std::function<void()> task) {
  try {
    std::thread([this, delay_ms, task = std::move(task)]() noexcept {
      sleep_ms(delay_ms);
      try {
        task();
      } catch (...) {
        // Nothing to report to: the thread ends quietly.
      }
    }).detach();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Registry ---------------------------------------------------------------

std::uint32_t Win32Platform::open_key(std::string_view subkey, std::uint32_t access) {
  // One key is open at a time. Closing the old one first avoids a leak, and if the new open fails
  // the key stays null.
  if (state_->key) {
    RegCloseKey(state_->key);
    state_->key = nullptr;
  }
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, widen(subkey).c_str(), 0, access, &key);
  if (status == ERROR_SUCCESS) state_->key = key;
  return static_cast<std::uint32_t>(status);
}

std::uint32_t Win32Platform::set_string(std::string_view name, std::string_view data) {
  const std::wstring value = widen(data);
  // The size is in bytes: "ab" gives (2 + 1) * 2 = 6.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));  // with the NUL
  return static_cast<std::uint32_t>(RegSetValueExW(state_->key, widen(name).c_str(), 0, REG_SZ,
                                                   reinterpret_cast<const BYTE*>(value.c_str()), bytes));
}

std::uint32_t Win32Platform::delete_value(std::string_view name) {
  return static_cast<std::uint32_t>(RegDeleteValueW(state_->key, widen(name).c_str()));
}

// Asks for type and size without fetching data, so the status tells whether the value exists.
std::uint32_t Win32Platform::query_value(std::string_view name) {
  DWORD type = 0;
  DWORD size = 0;
  return static_cast<std::uint32_t>(
      RegQueryValueExW(state_->key, widen(name).c_str(), nullptr, &type, nullptr, &size));
}

void Win32Platform::close_key() {
  if (state_->key) RegCloseKey(state_->key);
  state_->key = nullptr;
}

// ---- Process ----------------------------------------------------------------

std::optional<std::string> Win32Platform::executable_path(std::string& error) {
  // Long paths do not fit MAX_PATH; grow until the name is not cut.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      error = describe_error(GetLastError());
      return std::nullopt;
    }
    // A name that was cut returns the full buffer size, so only a smaller length proves it
    // complete. The buffer grows 260, 520, 1040 and so on up to 33280, where a cut name becomes an
    // error.
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    if (buffer.size() >= 32768) {  // the longest path Windows has
      error = describe_error(ERROR_INSUFFICIENT_BUFFER);
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

void Win32Platform::write_stderr(std::string_view utf8) {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (!handle || handle == INVALID_HANDLE_VALUE) return;  // a windowed start: no stream
  // WriteFile may take less than it was offered, so the loop advances by what was written. A
  // failure or a write of zero bytes gives up quietly instead of looping forever.
  while (!utf8.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(utf8.size(), 1u << 20));
    if (!WriteFile(handle, utf8.data(), chunk, &written, nullptr) || written == 0) return;
    utf8.remove_prefix(written);
  }
}

void Win32Platform::exit_process(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace tavrin::win32

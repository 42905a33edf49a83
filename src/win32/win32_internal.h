// Shared between the *_win.cpp files of the Win32 layer only: the platform's
// private state and the small scoped owners of Win32 resources, so that every
// handle, lock and key opened by a verb is released by that same verb even on
// an early return. Includes <windows.h>; nothing outside src/win32 sees it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "win32/win32_platform.h"

namespace tavrin::win32 {

struct Win32Platform::State {
  MSG last_message{};      // what dispatch() translates and dispatches
  HKEY key = nullptr;      // the key of the registry verbs, between open and close
  HICON tray_icon = nullptr;  // icon 1 at 16x16, loaded once and kept
  bool tray_icon_owned = false;  // loaded by LoadImageW (not shared): destroyed at the end
  UINT taskbar_created = 0;
};

// UTF-8 <-> UTF-16 as wide strings for the W functions.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// GlobalLock for the lifetime of the object.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL memory) : memory_(memory), data_(memory ? GlobalLock(memory) : nullptr) {}
  ~GlobalLockGuard() {
    if (data_) GlobalUnlock(memory_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL memory_;
  void* data_;
};

// A movable global block that is freed unless ownership passes on (to the
// clipboard through SetClipboardData).
class GlobalBlock {
 public:
  explicit GlobalBlock(SIZE_T bytes) : memory_(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  ~GlobalBlock() {
    if (memory_) GlobalFree(memory_);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  HGLOBAL get() const { return memory_; }
  HGLOBAL release() {
    HGLOBAL m = memory_;
    memory_ = nullptr;
    return m;
  }

 private:
  HGLOBAL memory_;
};

// A popup menu, destroyed at the end of the scope.
class ScopedMenu {
 public:
  ScopedMenu() : menu_(CreatePopupMenu()) {}
  ~ScopedMenu() {
    if (menu_) DestroyMenu(menu_);
  }
  ScopedMenu(const ScopedMenu&) = delete;
  ScopedMenu& operator=(const ScopedMenu&) = delete;
  HMENU get() const { return menu_; }

 private:
  HMENU menu_;
};

// A kernel handle, closed at the end of the scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

inline HWND to_hwnd(shell::WindowHandle handle) { return reinterpret_cast<HWND>(handle); }
inline shell::WindowHandle from_hwnd(HWND window) { return reinterpret_cast<shell::WindowHandle>(window); }

}  // namespace tavrin::win32

// Describes the desktop's visible top-level windows for the Wine tests, one
// line per window and one per child control, so that a test can check class
// names, titles, texts and layout and click a control at its screen centre:
//   window class=<class> title=<title> pid=<pid> rect=<l>,<t>,<r>,<b> client=<x>,<y>
//   child class=<class> id=<id> text=<text> rect=<l>,<t>,<w>,<h> center=<x>,<y>
// Child rectangles are in the parent's client coordinates (x, y, width,
// height); centres and the client origin are screen coordinates.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::string out;

std::string text_of(HWND window) {
  wchar_t buffer[512] = L"";
  GetWindowTextW(window, buffer, 512);
  return narrow(buffer);
}

std::string class_of(HWND window) {
  wchar_t buffer[256] = L"";
  GetClassNameW(window, buffer, 256);
  return narrow(buffer);
}

BOOL CALLBACK each_child(HWND child, LPARAM parent_param) {
  const HWND parent = reinterpret_cast<HWND>(parent_param);
  if (GetParent(child) != parent || !IsWindowVisible(child)) return TRUE;
  RECT r;
  GetWindowRect(child, &r);
  const POINT center{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  char line[1024];
  std::snprintf(line, sizeof line, "child class=%s id=%ld text=%s rect=%ld,%ld,%ld,%ld center=%ld,%ld\n",
                class_of(child).c_str(), static_cast<long>(GetDlgCtrlID(child)), text_of(child).c_str(),
                r.left, r.top, r.right - r.left, r.bottom - r.top, center.x, center.y);
  out += line;
  return TRUE;
}

BOOL CALLBACK each_window(HWND window, LPARAM) {
  if (!IsWindowVisible(window)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  RECT r;
  GetWindowRect(window, &r);
  POINT client{0, 0};
  ClientToScreen(window, &client);
  char line[1024];
  std::snprintf(line, sizeof line, "window class=%s title=%s pid=%lu rect=%ld,%ld,%ld,%ld client=%ld,%ld\n",
                class_of(window).c_str(), text_of(window).c_str(), static_cast<unsigned long>(pid),
                r.left, r.top, r.right, r.bottom, client.x, client.y);
  out += line;
  EnumChildWindows(window, each_child, reinterpret_cast<LPARAM>(window));
  return TRUE;
}

}  // namespace

int main() {
  EnumWindows(each_window, 0);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
            nullptr);
  return 0;
}

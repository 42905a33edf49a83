// A test tool for the Wine end-to-end test of tavrin.exe: stands in for an
// Explorer restart. "delete" removes tavrin's tray icon as a dying taskbar
// would lose it; "broadcast" sends the registered "TaskbarCreated" message
// to every top-level window, as a new taskbar does. Exit code 0 when the
// call succeeded, 1 otherwise (2 for bad arguments).
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (std::wcscmp(argv[1], L"delete") == 0) {
    HWND window = FindWindowW(L"TVX_MsgWnd", nullptr);
    if (!window) return 1;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = 1;
    return Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 1;
  }
  if (std::wcscmp(argv[1], L"broadcast") == 0) {
    const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    if (message == 0) return 1;
    return SendNotifyMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
  }
  return 2;
}

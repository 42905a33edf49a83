// Stands in for the product's uninstaller in the Wine tests: it records that
// it ran, with the command line it was given and how CommandLineToArgvW
// splits it, in "uninstall-ran.txt" beside itself, and ends.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::wstring marker(path);
  marker = marker.substr(0, marker.find_last_of(L'\\') + 1) + L"uninstall-ran.txt";

  std::string report = "command_line=" + narrow(GetCommandLineW()) + "\n";
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  report += "argc=" + std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i) report += "argv[" + std::to_string(i) + "]=" + narrow(argv[i]) + "\n";

  HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}

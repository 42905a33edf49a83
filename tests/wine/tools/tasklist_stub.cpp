// A minimal tasklist for the Wine tests, installed over Wine's own (a stub
// that prints nothing). It lists running processes as "tasklist /NH" does,
// one row per process: image name, PID, session name, session number and
// memory, and honours /FI "IMAGENAME eq NAME" (name compared ignoring case,
// as Windows does). /NH drops the header; with no match it prints the INFO
// line. Only what the launcher's tests need.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

void write(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
            &written, nullptr);
}

bool parse_image_filter(const std::wstring& filter, std::wstring& name) {
  // "IMAGENAME eq NAME", keyword and operator in any case.
  constexpr std::wstring_view kKey = L"imagename";
  std::wstring lower;
  for (wchar_t c : filter) lower += static_cast<wchar_t>(std::towlower(c));
  if (lower.rfind(kKey, 0) != 0) return false;
  std::size_t i = kKey.size();
  while (i < lower.size() && lower[i] == L' ') ++i;
  if (lower.compare(i, 2, L"eq") != 0) return false;
  i += 2;
  while (i < lower.size() && lower[i] == L' ') ++i;
  name = filter.substr(i);
  return true;
}

}  // namespace

int wmain() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  bool header = true;
  bool filtered = false;
  std::wstring wanted;
  for (int i = 1; i < argc; ++i) {
    if (_wcsicmp(argv[i], L"/NH") == 0) {
      header = false;
    } else if (_wcsicmp(argv[i], L"/FI") == 0 && i + 1 < argc) {
      if (!parse_image_filter(argv[++i], wanted)) {
        write("ERROR: The search filter cannot be recognized.\r\n");
        return 1;
      }
      filtered = true;
    }
  }

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 1;
  std::string rows;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (filtered && _wcsicmp(entry.szExeFile, wanted.c_str()) != 0) continue;
    char row[512];
    std::snprintf(row, sizeof row, "%-25s %8lu %-16s %11d %12s\r\n", narrow(entry.szExeFile).c_str(),
                  static_cast<unsigned long>(entry.th32ProcessID), "Console", 1, "1,024 K");
    rows += row;
  }
  CloseHandle(snapshot);

  if (rows.empty()) {
    write("INFO: No tasks are running which match the specified criteria.\r\n");
    return 0;
  }
  write("\r\n");
  if (header) {
    write("Image Name                     PID Session Name        Session#    Mem Usage\r\n"
          "========================= ======== ================ =========== ============\r\n");
  }
  write(rows);
  return 0;
}

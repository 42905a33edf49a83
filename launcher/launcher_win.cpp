// TavrinLauncher.exe: the Win32 translation of the launcher's logic. Every
// decision (what to run, what to show, what each message does) is in
// launcher.cpp; this file only turns LauncherPlatform's verbs into Win32
// calls, converts UTF-8 to UTF-16 and back, and runs the message loop.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher.h"

namespace tavrin::launcher {
namespace {

// The logic's numbers are the Windows ones.
static_assert(kWmCreate == WM_CREATE && kWmDestroy == WM_DESTROY && kWmPaint == WM_PAINT &&
              kWmCommand == WM_COMMAND && kWmCtlColorBtn == WM_CTLCOLORBTN);
static_assert(kMbYesNo == MB_YESNO && kMbIconError == MB_ICONERROR &&
              kMbIconQuestion == MB_ICONQUESTION && kMbIconInformation == MB_ICONINFORMATION &&
              kIdYes == IDYES);
static_assert(kWindowStyle == (WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
static_assert(kButtonStyle == (WS_CHILD | WS_VISIBLE | WS_TABSTOP));
static_assert(sizeof(WNDCLASSEXW) == 80, "the class record of a 64-bit program");

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

// Closes a kernel handle when it goes out of scope.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { reset(); }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// The system tools (tasklist, taskkill, cmd) are named without a folder.
// Left to the normal search rules, CreateProcessW would try the launcher's
// folder and the current directory before system32, so a planted
// tasklist.exe there would run; name the system directory's copy instead.
std::optional<std::wstring> system_tool_path(const std::string& program) {
  if (program.find_first_of("\\/:") != std::string::npos) return std::nullopt;
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  std::wstring path(directory, length);
  path += L'\\';
  path += widen(program);
  if (path.size() < 4 || _wcsicmp(path.c_str() + path.size() - 4, L".exe") != 0) path += L".exe";
  return path;
}

// CreateProcessW with the launcher's environment and current directory. The
// quoted command line goes in the (writable) command-line buffer; a system
// tool's full path goes in as the application name. Console tools get no
// console window, so nothing flashes on the screen while the launcher paints.
bool create_process(const Command& command, STARTUPINFOW& startup, bool inherit_handles,
                    PROCESS_INFORMATION& process) {
  const std::optional<std::string> line = build_command_line(command);
  if (!line) return false;
  std::wstring buffer = widen(*line);
  const std::optional<std::wstring> tool = system_tool_path(command.program);
  const DWORD flags = tool ? CREATE_NO_WINDOW : 0;
  return CreateProcessW(tool ? tool->c_str() : nullptr, buffer.data(), nullptr, nullptr,
                        inherit_handles ? TRUE : FALSE, flags, nullptr, nullptr, &startup,
                        &process) != FALSE;
}

// Reads a pipe until every writer has closed it.
std::string read_to_end(HANDLE pipe) {
  std::string text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  return text;
}

struct PipeReader {
  HANDLE pipe;
  std::string text;
};

DWORD WINAPI read_pipe_thread(void* parameter) {
  auto* reader = static_cast<PipeReader*>(parameter);
  reader->text = read_to_end(reader->pipe);
  return 0;
}

class Win32Platform final : public LauncherPlatform {
 public:
  explicit Win32Platform(HWND window) : window_(window) {}

  std::optional<CapturedOutput> run_captured(const Command& command) override {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    ScopedHandle output_read;
    ScopedHandle output_write;
    ScopedHandle error_read;
    ScopedHandle error_write;
    if (!CreatePipe(output_read.out(), output_write.out(), &inheritable, 0) ||
        !CreatePipe(error_read.out(), error_write.out(), &inheritable, 0)) {
      return std::nullopt;
    }
    // Only the write ends go to the child; a read end left in the child
    // would keep its pipe open and the reads below would never see the end.
    SetHandleInformation(output_read.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(error_read.get(), HANDLE_FLAG_INHERIT, 0);
    // Standard input reads as at its end at once.
    ScopedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get() == INVALID_HANDLE_VALUE ? nullptr : input.get();
    startup.hStdOutput = output_write.get();
    startup.hStdError = error_write.get();
    PROCESS_INFORMATION process{};
    if (!create_process(command, startup, true, process)) return std::nullopt;
    ScopedHandle process_handle(process.hProcess);
    ScopedHandle thread_handle(process.hThread);
    output_write.reset();
    error_write.reset();
    input.reset();

    // The two pipes are read at the same time: a child that fills one pipe
    // while the launcher waits on the other would otherwise block for good.
    // Without a second thread, standard error is closed instead, so the
    // child's writes there fail rather than block.
    PipeReader error_reader{error_read.get(), {}};
    ScopedHandle reader(CreateThread(nullptr, 0, &read_pipe_thread, &error_reader, 0, nullptr));
    if (reader.get() == nullptr) error_read.reset();

    CapturedOutput captured;
    captured.standard_output = read_to_end(output_read.get());
    if (reader.get() != nullptr) {
      WaitForSingleObject(reader.get(), INFINITE);
      captured.standard_error = std::move(error_reader.text);
    }
    WaitForSingleObject(process_handle.get(), INFINITE);
    return captured;
  }

  void start_detached(const Command& command) override {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (create_process(command, startup, false, process)) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }

  bool file_exists(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data) != FALSE;
  }

  std::string executable_path() override {
    // GetModuleFileNameW truncates silently to the buffer; grow until it fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return {};
      if (length < buffer.size()) return narrow(std::wstring_view(buffer.data(), length));
      if (buffer.size() >= 32768) return {};
      buffer.resize(buffer.size() * 2);
    }
  }

  int show_message_box(const MessageBoxSpec& box) override {
    const HWND owner = box.owner == MessageBoxOwner::launcher_window ? window_ : nullptr;
    return MessageBoxW(owner, widen(box.text).c_str(), widen(box.caption).c_str(), box.style);
  }

  void create_button(const ButtonSpec& button) override {
    CreateWindowExW(0, L"BUTTON", widen(button.text).c_str(), kButtonStyle, button.x, button.y,
                    button.width, button.height, window_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)),
                    GetModuleHandleW(nullptr), nullptr);
  }

  void destroy_window() override { DestroyWindow(window_); }
  void post_quit() override { PostQuitMessage(0); }

  void begin_paint() override { dc_ = BeginPaint(window_, &paint_); }

  void fill_client_rect(Colour colour) override {
    RECT client;
    GetClientRect(window_, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc_, &client, brush);
    DeleteObject(brush);
  }

  void set_transparent_background() override { SetBkMode(dc_, TRANSPARENT); }
  void set_text_colour(Colour colour) override { SetTextColor(dc_, colour); }

  void draw_text(int x, int y, std::string_view text) override {
    const std::wstring wide = widen(text);
    TextOutW(dc_, x, y, wide.c_str(), static_cast<int>(wide.size()));
  }

  void end_paint() override { EndPaint(window_, &paint_); }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_ = nullptr;
};

LRESULT CALLBACK launcher_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Win32Platform platform(window);
  const std::optional<std::intptr_t> result =
      handle_message(platform, message, static_cast<std::uintptr_t>(wparam));
  if (!result) return DefWindowProcW(window, message, wparam, lparam);
  return static_cast<LRESULT>(*result);
}

std::vector<std::string> command_line_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(narrow(list[i]));
  LocalFree(list);
  return arguments;
}

int run() {
  if (is_silent(command_line_arguments())) {
    Win32Platform platform(nullptr);
    run_silent(platform);
    return 0;
  }

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring class_name = widen(kWindowClass);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = 0;
  window_class.lpfnWndProc = launcher_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  window_class.lpszClassName = class_name.c_str();
  RegisterClassExW(&window_class);

  const HWND window = CreateWindowExW(0, class_name.c_str(), widen(kWindowTitle).c_str(),
                                      kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, kWindowWidth,
                                      kWindowHeight, nullptr, nullptr, instance, nullptr);
  // Without a window nothing could ever end the message loop.
  if (window == nullptr) return 0;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);

  // GetMessageW returns -1 on failure; treating that as the end too keeps a
  // broken queue from spinning forever.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace
}  // namespace tavrin::launcher

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return tavrin::launcher::run(); }

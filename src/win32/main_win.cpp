// tavrin.exe's entry point: a windowed program without a console. All of
// start-up and the message loop is the shell logic's; this file only puts
// the real Windows desktop under it and hands back its exit code.
#include "shell/main.h"
#include "win32/win32_internal.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tavrin::win32::Win32Platform platform;
  tavrin::shell::App app(platform);
  const int code = app.run();
  // A clipboard-restore task may still be sleeping on its own thread and it
  // uses the platform: end the process (which stops that thread) while the
  // platform still exists, instead of returning and destroying it first.
  ExitProcess(static_cast<UINT>(code));
}

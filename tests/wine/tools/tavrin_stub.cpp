// Stands in for tavrin.exe in the launcher's Wine tests when the real program
// has not been built: a windowless process that only waits to be ended, so
// that tasklist lists it under the image name "tavrin.exe".
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Sleep(INFINITE);
  return 0;
}

// The launcher's logic: the "--silent" start, the questions and commands it
// puts to the system (is Tavrin running, stop it, start it, open the update
// page, start the uninstaller), and the launcher window's procedure as
// decisions over LauncherPlatform. The Win32 side registers the class,
// creates the window with the values below and forwards every message to
// handle_message; it makes no decision of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command_line.h"
#include "launcher_platform.h"

namespace tavrin::launcher {

inline constexpr std::string_view kImageName = "tavrin.exe";
inline constexpr std::string_view kUninstallerName = "Uninstall.exe";
inline constexpr std::string_view kSilentArgument = "--silent";

// Window class and main window.
inline constexpr std::string_view kWindowClass = "TVX_Launcher";
inline constexpr std::string_view kWindowTitle = "Tavrin";
inline constexpr std::uint32_t kWindowStyle = 0x10C80000;  // WS_VISIBLE | WS_CAPTION | WS_SYSMENU
inline constexpr int kWindowWidth = 360;
inline constexpr int kWindowHeight = 240;
inline constexpr std::uint32_t kButtonStyle = 0x50010000;  // WS_CHILD | WS_VISIBLE | WS_TABSTOP

// Button ids.
inline constexpr int kIdStartStop = 101;  // IDC_START_STOP
inline constexpr int kIdUpdates = 102;    // IDC_UPDATES
inline constexpr int kIdUninstall = 103;  // IDC_UNINSTALL

// Window messages the procedure handles, and the message-box values it uses.
inline constexpr std::uint32_t kWmCreate = 0x0001;
inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmCtlColorBtn = 0x0135;
inline constexpr std::uint32_t kMbYesNo = 0x04;
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr int kIdYes = 6;

// Colours (0x00BBGGRR).
inline constexpr Colour kBackgroundColour = 0x002E1E1E;
inline constexpr Colour kTitleColour = 0x00F2F8F8;
inline constexpr Colour kRunningColour = 0x0000CC55;
inline constexpr Colour kStoppedColour = 0x005555FF;

inline constexpr MessageBoxSpec kConfirmUninstallBox{
    MessageBoxOwner::launcher_window, "Are you sure you want to uninstall Tavrin?",
    "Uninstall Tavrin", kMbYesNo | kMbIconQuestion};
inline constexpr MessageBoxSpec kUninstallerMissingBox{
    MessageBoxOwner::launcher_window, "Uninstaller not found. Use Settings > Apps.", "Tavrin",
    kMbIconInformation};
inline constexpr MessageBoxSpec kMainProgramMissingBox{
    MessageBoxOwner::none, "tavrin.exe not found in install directory.", "Tavrin Error",
    kMbIconError};

// True when any element, the program name included, is exactly "--silent".
[[nodiscard]] bool is_silent(std::span<const std::string> arguments);

// The commands the launcher runs.
[[nodiscard]] Command tasklist_command();
[[nodiscard]] Command taskkill_command();
[[nodiscard]] Command open_update_page_command();

// The directory part of an executable path ("\" and "/" both separate), with
// a root's separator kept ("C:\x.exe" gives "C:\"); "." when the path is
// empty or has no directory part.
[[nodiscard]] std::string parent_directory(std::string_view path);
// `directory` joined with `name` by a backslash, unless it already ends in a
// separator or a drive colon.
[[nodiscard]] std::string join_path(std::string_view directory, std::string_view name);

// The install directory: the directory of the launcher's own executable.
[[nodiscard]] std::string exe_directory(LauncherPlatform& platform);
// True exactly when tasklist's standard output, decoded as UTF-8 with
// replacement, contains "tavrin.exe"; false when tasklist cannot be started.
[[nodiscard]] bool is_app_running(LauncherPlatform& platform);
// Runs taskkill /F /IM tavrin.exe to completion and ignores the outcome.
void stop_app(LauncherPlatform& platform);
// Starts tavrin.exe from the install directory, or shows the ownerless
// "not found" box when the file is not there.
void start_app(LauncherPlatform& platform);

// The whole silent run: starts Tavrin unless it already runs.
void run_silent(LauncherPlatform& platform);

// The launcher window's procedure: the value to return for a message it
// handles, or std::nullopt for messages that go to DefWindowProcW.
[[nodiscard]] std::optional<std::intptr_t> handle_message(LauncherPlatform& platform,
                                                          std::uint32_t message,
                                                          std::uintptr_t wparam);

}  // namespace tavrin::launcher

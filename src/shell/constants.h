// The numbers the desktop shell shares with Windows (message numbers, virtual
// keys, flags, styles) and with itself (application messages, command and
// control ids). They live in namespaces with lower-case names so that this
// header can sit beside <windows.h>, whose macros use the upper-case names.
#pragma once

#include <cstdint>

namespace tavrin::shell {

// Application messages, posted to the hidden message window with wParam 0
// and lParam 0 and carried out by the message loop. Other WM_APP-range
// values mean nothing and are ignored.
inline constexpr std::uint32_t WM_APP_TRAY = 0x8001;       // tray icon callback
inline constexpr std::uint32_t WM_APP_TOGGLE = 0x800A;     // switch compression
inline constexpr std::uint32_t WM_APP_DASHBOARD = 0x800B;  // open the dashboard
inline constexpr std::uint32_t WM_APP_QUIT = 0x800C;       // quit the program

// Global hot keys, registered on the message window.
inline constexpr int HOTKEY_COMPRESS = 1;  // Ctrl+Space
inline constexpr int HOTKEY_TOGGLE = 2;    // Alt+D
inline constexpr int HOTKEY_MENU = 3;      // Alt+P

// Tray menu command ids.
inline constexpr std::uint32_t IDM_TOGGLE = 1001;
inline constexpr std::uint32_t IDM_DASHBOARD = 1002;
inline constexpr std::uint32_t IDM_QUIT = 1003;
inline constexpr std::uint32_t IDM_UNINSTALL = 1004;

// Dashboard control ids.
inline constexpr int IDC_TOGGLE = 201;
inline constexpr int IDC_STARTUP = 203;

namespace win {

// Window messages.
inline constexpr std::uint32_t wm_create = 0x0001;
inline constexpr std::uint32_t wm_destroy = 0x0002;
inline constexpr std::uint32_t wm_paint = 0x000F;
inline constexpr std::uint32_t wm_close = 0x0010;
inline constexpr std::uint32_t wm_queryendsession = 0x0011;
inline constexpr std::uint32_t wm_endsession = 0x0016;
inline constexpr std::uint32_t wm_command = 0x0111;
inline constexpr std::uint32_t wm_hotkey = 0x0312;
inline constexpr std::uint32_t wm_lbuttonup = 0x0202;
inline constexpr std::uint32_t wm_lbuttondblclk = 0x0203;
inline constexpr std::uint32_t wm_rbuttonup = 0x0205;

// Hot-key modifiers.
inline constexpr std::uint32_t mod_alt = 0x0001;
inline constexpr std::uint32_t mod_control = 0x0002;

// Virtual keys.
inline constexpr std::uint16_t vk_control = 0x11;
inline constexpr std::uint16_t vk_space = 0x20;
inline constexpr std::uint16_t vk_lcontrol = 0xA2;
inline constexpr std::uint16_t vk_rcontrol = 0xA3;
inline constexpr std::uint16_t vk_a = 0x41;
inline constexpr std::uint16_t vk_c = 0x43;
inline constexpr std::uint16_t vk_d = 0x44;
inline constexpr std::uint16_t vk_p = 0x50;
inline constexpr std::uint16_t vk_v = 0x56;

// Shell_NotifyIconW operations and NOTIFYICONDATAW flags.
inline constexpr std::uint32_t nim_add = 0;
inline constexpr std::uint32_t nim_modify = 1;
inline constexpr std::uint32_t nim_delete = 2;
inline constexpr std::uint32_t nif_message = 0x1;
inline constexpr std::uint32_t nif_icon = 0x2;
inline constexpr std::uint32_t nif_tip = 0x4;

// Menu item flags and TrackPopupMenu flags.
inline constexpr std::uint32_t mf_string = 0x0000;
inline constexpr std::uint32_t mf_checked = 0x0008;
inline constexpr std::uint32_t mf_separator = 0x0800;
inline constexpr std::uint32_t tpm_returncmd_bottomalign_rightbutton = 0x0122;

// Window styles.
inline constexpr std::uint32_t ws_ex_appwindow = 0x00040000;
inline constexpr std::uint32_t ws_caption_sysmenu = 0x00C80000;
inline constexpr std::uint32_t ws_child_visible = 0x50000000;
inline constexpr std::uint32_t ws_child_visible_tabstop = 0x50010000;
inline constexpr std::uint32_t ss_center = 0x00000001;
inline constexpr std::uint32_t bs_autocheckbox = 0x00000003;
inline constexpr int cw_usedefault = static_cast<int>(0x80000000u);

// Button messages.
inline constexpr std::uint32_t bm_getcheck = 0x00F0;
inline constexpr std::uint32_t bm_setcheck = 0x00F1;
inline constexpr std::uintptr_t bst_checked = 1;

// Registry access rights.
inline constexpr std::uint32_t key_read = 0x20019;
inline constexpr std::uint32_t key_write = 0x20006;

}  // namespace win
}  // namespace tavrin::shell

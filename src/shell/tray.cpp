/*
 * Puts the notification icon in place, keeps its tip current and runs its menu. Each icon
 * operation builds a fresh record with the same window and id, by which Windows recognises the
 * icon, so add_tray_icon has to come before the other two. The menu changes no state: it turns the
 * chosen item into a message for the given window.
 */
#include "shell/tray.h"

#include <array>

#include "shell/constants.h"
#include "shell/utf16.h"

namespace tavrin::shell {
namespace {

constexpr std::uint32_t kIconId = 1;
constexpr std::size_t kTipUnits = 127;  // szTip holds 128 units with the NUL

TrayIcon icon_record(WindowHandle window, std::uint32_t flags) {
  TrayIcon icon;
  icon.window = window;
  icon.id = kIconId;
  icon.flags = flags;
  return icon;
}

}  // namespace

std::u16string tray_tip_units(std::string_view tip) {
  std::u16string units = utf8_to_utf16(tip);
  // A text of 130 units is cut to 127, or to 126 when the last one kept is the first half of a
  // pair.
  if (units.size() > kTipUnits) {
    units.resize(kTipUnits);
    // Half a surrogate pair would show as a broken character.
    if (units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  }
  return units;
}

void add_tray_icon(Desktop& desktop, WindowHandle window) {
  TrayIcon icon = icon_record(window, win::nif_message | win::nif_icon | win::nif_tip);
  icon.callback_message = WM_APP_TRAY;
  icon.tip = tray_tip_units("Tavrin");
  desktop.notify_icon(win::nim_add, icon);
}

void update_tray_tip(Desktop& desktop, WindowHandle window, bool enabled) {
  // Only the tip is flagged, so the image and the callback message set on adding stay as they are.
  TrayIcon icon = icon_record(window, win::nif_tip);
  icon.tip = tray_tip_units(enabled ? "Tavrin \u2014 Active (Alt+D to disable)" : "Tavrin \u2014 Disabled");
  desktop.notify_icon(win::nim_modify, icon);
}

void remove_tray_icon(Desktop& desktop, WindowHandle window) {
  desktop.notify_icon(win::nim_delete, icon_record(window, 0));
}

void show_tray_menu(Desktop& desktop, WindowHandle window, bool enabled) {
  // Needed before the menu opens: otherwise a click elsewhere would not close it.
  desktop.set_foreground_window(window);
  const std::array<MenuItem, 7> items{{
      {enabled ? win::mf_string | win::mf_checked : win::mf_string, IDM_TOGGLE,
       enabled ? "\u2713  Tavrin Enabled" : "    Tavrin Disabled"},
      {win::mf_separator, 0, ""},
      {win::mf_string, IDM_DASHBOARD, "  Open Dashboard"},
      {win::mf_separator, 0, ""},
      {win::mf_string, IDM_QUIT, "  Quit"},
      {win::mf_separator, 0, ""},
      {win::mf_string, IDM_UNINSTALL, "  Uninstall Tavrin\u2026"},
  }};
  // The flags make the call return the chosen id instead of sending WM_COMMAND, so the choice is
  // handled right here.
  const std::uint32_t chosen =
      desktop.track_popup_menu(window, items, win::tpm_returncmd_bottomalign_rightbutton);
  switch (chosen) {
    case IDM_TOGGLE:
      desktop.post_message(window, WM_APP_TOGGLE);
      break;
    case IDM_DASHBOARD:
      desktop.post_message(window, WM_APP_DASHBOARD);
      break;
    case IDM_QUIT:
      desktop.post_message(window, WM_APP_QUIT);
      break;
    default:  // IDM_UNINSTALL has no action in this program; 0 is a dismissal
      break;
  }
}

}  // namespace tavrin::shell

// The notification-area icon and its pop-up menu. The icon's tip tells
// whether compression is on; the menu is rebuilt on every showing, so its
// first item always shows the current state, and each choice is posted back
// to the message window as an application message.
#pragma once

#include <string>
#include <string_view>

#include "shell/platform.h"

namespace tavrin::shell {

// The tip text cut to at most 127 UTF-16 units (never inside a surrogate pair).
[[nodiscard]] std::u16string tray_tip_units(std::string_view tip);

void add_tray_icon(Desktop& desktop, WindowHandle window);
void update_tray_tip(Desktop& desktop, WindowHandle window, bool enabled);
void remove_tray_icon(Desktop& desktop, WindowHandle window);
void show_tray_menu(Desktop& desktop, WindowHandle window, bool enabled);

}  // namespace tavrin::shell

// The tray icon's records, its tips cut to 127 UTF-16 units, and the menu's
// items and the message each choice posts.
#include "shell/tray.h"

#include <gtest/gtest.h>

#include "shell/constants.h"
#include "sim_desktop.h"

namespace tavrin::shell {
namespace {

// Drives the tray functions against a simulated desktop and compares what they sent: icon records,
// menu items, flags and posted messages. The handle is an arbitrary number, as no window is
// created; it only has to come back unchanged in the records. For the menu, the test queues the
// user's choice first, then calls show_tray_menu and looks at what was posted.
constexpr WindowHandle kWindow = 0x42;

TEST(TrayIcon, AddUpdateRemoveRecords) {
  sim::SimDesktop sim;
  add_tray_icon(sim, kWindow);
  update_tray_tip(sim, kWindow, true);
  update_tray_tip(sim, kWindow, false);
  remove_tray_icon(sim, kWindow);
  // Fatal on a mismatch, because the lines below index the records.
  ASSERT_EQ(sim.tray_calls.size(), 4u);
  EXPECT_EQ(sim.tray_calls[0].operation, win::nim_add);
  EXPECT_EQ(sim.tray_calls[0].icon, (TrayIcon{kWindow, 1, 7, WM_APP_TRAY, u"Tavrin"}));
  EXPECT_EQ(sim.tray_calls[1].operation, win::nim_modify);
  EXPECT_EQ(sim.tray_calls[1].icon, (TrayIcon{kWindow, 1, 4, 0, u"Tavrin \u2014 Active (Alt+D to disable)"}));
  EXPECT_EQ(sim.tray_calls[2].icon, (TrayIcon{kWindow, 1, 4, 0, u"Tavrin \u2014 Disabled"}));
  EXPECT_EQ(sim.tray_calls[3].operation, win::nim_delete);
  EXPECT_EQ(sim.tray_calls[3].icon, (TrayIcon{kWindow, 1, 0, 0, u""}));
  // The simulated tray is keyed by window and id, so the delete must name the same pair as the add
  // for nothing to remain.
  EXPECT_TRUE(sim.tray.empty());
}

TEST(TrayIcon, TipIsCutTo127Units) {
  EXPECT_EQ(tray_tip_units(std::string(127, 'x')).size(), 127u);
  EXPECT_EQ(tray_tip_units(std::string(300, 'x')), std::u16string(127, u'x'));
  // "—" is one unit, so the cut counts units, not bytes.
  std::string dashes;
  // 130 dashes are 130 units but 390 bytes in UTF-8; a cut at 127 bytes would keep only 42 whole
  // dashes.
  for (int i = 0; i < 130; ++i) dashes += "\u2014";
  EXPECT_EQ(tray_tip_units(dashes), std::u16string(127, u'\u2014'));
  // A pair that would be cut in half is left out whole.
  const std::u16string cut = tray_tip_units(std::string(126, 'x') + "\U0001F600");
  // 126 units plus a surrogate pair make 128, one too many. Cutting at 127 would leave half a
  // pair, so the tip ends at 126.
  EXPECT_EQ(cut, std::u16string(126, u'x'));
}

TEST(TrayMenu, ItemsFollowTheState) {
  const std::vector<MenuItem> tail{
      {win::mf_separator, 0, ""},
      {win::mf_string, 1002, "  Open Dashboard"},
      {win::mf_separator, 0, ""},
      {win::mf_string, 1003, "  Quit"},
      {win::mf_separator, 0, ""},
      {win::mf_string, 1004, "  Uninstall Tavrin\u2026"},
  };
  for (const bool enabled : {true, false}) {
    sim::SimDesktop sim;
    show_tray_menu(sim, kWindow, enabled);
    // Only the first item depends on the state: its flags and label change, while the id stays
    // 1001 so that both forms give the same command.
    std::vector<MenuItem> expected{enabled ? MenuItem{0x0008, 1001, "\u2713  Tavrin Enabled"}
                                           : MenuItem{0x0000, 1001, "    Tavrin Disabled"}};
    expected.insert(expected.end(), tail.begin(), tail.end());
    ASSERT_EQ(sim.menus.size(), 1u);
    EXPECT_EQ(sim.menus[0], expected);
    EXPECT_EQ(sim.menu_flags, std::vector<std::uint32_t>{0x0122});
    // Windows needs the menu's owner in the foreground, or the menu stays open when the user
    // clicks elsewhere.
    EXPECT_EQ(sim.foreground_calls, std::vector<WindowHandle>{kWindow});
  }
}

TEST(TrayMenu, EachChoicePostsItsCommand) {
  struct Row {
    std::uint32_t chosen;
    // Empty when the choice must post nothing, as for 1004 and for 0, which stands for a menu
    // closed without a choice.
    std::optional<std::uint32_t> posted;
  };
  for (const Row row : {Row{1001, WM_APP_TOGGLE}, Row{1002, WM_APP_DASHBOARD}, Row{1003, WM_APP_QUIT},
                        Row{1004, std::nullopt}, Row{0, std::nullopt}}) {
    SCOPED_TRACE(row.chosen);
    sim::SimDesktop sim;
    sim.menu_answers = {row.chosen};
    show_tray_menu(sim, kWindow, true);
    if (row.posted) {
      ASSERT_EQ(sim.posted.size(), 1u);
      EXPECT_EQ(sim.posted[0].window, kWindow);
      EXPECT_EQ(sim.posted[0].message, *row.posted);
      EXPECT_EQ(sim.posted[0].wparam, 0u);
      EXPECT_EQ(sim.posted[0].lparam, 0);
    } else {
      EXPECT_TRUE(sim.posted.empty());
    }
  }
}

}  // namespace
}  // namespace tavrin::shell

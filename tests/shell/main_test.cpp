// The program's start-up (order, exit codes, log lines), the message loop's
// table, toggling, and the message window's end-session and Explorer-restart
// handling, on the simulated desktop.
#include "shell/main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/constants.h"
#include "sim_desktop.h"

namespace tavrin::shell {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Runs the whole program against a simulated desktop: a test starts an App, puts messages in the
// simulator's queue and lets the App's loop work through them. The simulated queue reports its end
// as soon as it is empty, so a test can queue, loop, check and queue again. Messages enter in two
// ways: queued ones meet the loop's table first and are then dispatched to the window, while
// sim.send calls the window procedure directly. run() does start-up and the loop in one call and
// returns the exit code. Results are read from the simulator's records and from the App's state.
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kRunningLine =
    "[TVX] Running \u2014 Ctrl+Space to compress \u00B7 Alt+D to toggle \u00B7 Alt+P for menu \u00B7 "
    "right-click tray.\n";

// A default Config with an empty error, so start-up succeeds without reading a file.
ConfigLoadResult good_config() { return ConfigLoadResult{Config{}, ""}; }

class App_ : public testing::Test {
 protected:
  // Starts the app and forgets what start-up logged and did to the tray.
  WindowHandle start_clean() {
    // Only the records are cleared. The icon, the hot keys and the window made by start-up stay in
    // the simulator.
    EXPECT_EQ(app.start(), std::nullopt);
    sim.stderr_text.clear();
    sim.tray_calls.clear();
    sim.events.clear();
    return app.handles().message_window.load();
  }
  // The target handle is read at the moment of queueing, so the app must already be started. Tests
  // that fill the queue before run() build the Message themselves.
  void queue(std::uint32_t message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
    sim.queue.push_back(Message{app.handles().message_window.load(), message, wparam, lparam});
  }
  AppStateView state() const { return read_state(app.state()); }

  sim::SimDesktop sim;
  // Declared after sim, which it works on: members are destroyed in reverse order, so the desktop
  // outlives the app.
  App app{sim, good_config, sim::collapse_spaces};
};

TEST_F(App_, StartUpInOrder) {
  EXPECT_EQ(app.start(), std::nullopt);
  // The window has to exist before the icon and the hot keys, because both are tied to its handle.
  // notify_icon 0 is the add and 1 the modify.
  EXPECT_THAT(sim.events, ElementsAre("open_key", "create_window TVX_MsgWnd", "notify_icon 0", "notify_icon 1",
                                      "register_hotkey 1", "register_hotkey 2", "register_hotkey 3"));
  EXPECT_EQ(sim.registry[kRun]["Tavrin"], "\"C:\\Program Files\\Tavrin\\tavrin.exe\"");

  const WindowHandle window = app.handles().message_window.load();
  ASSERT_NE(window, 0u);
  const WindowSpec& spec = sim.windows.at(window).spec;
  EXPECT_EQ(spec.class_name, "TVX_MsgWnd");
  EXPECT_EQ(spec.title, "");
  EXPECT_EQ((std::vector<std::uint32_t>{spec.ex_style, spec.style}), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ((std::vector<int>{spec.x, spec.y, spec.width, spec.height}),
            (std::vector<int>{win::cw_usedefault, win::cw_usedefault, 0, 0}));
  EXPECT_FALSE(spec.white_background);
  // The message window is created but not shown; it is there to receive hot keys and tray
  // callbacks.
  EXPECT_EQ(sim.windows.at(window).show_count, 0);

  EXPECT_EQ(sim.tray.at({window, 1}).tip, u"Tavrin \u2014 Active (Alt+D to disable)");
  EXPECT_EQ(sim.hotkeys.size(), 3u);
  EXPECT_EQ(sim.hotkeys.at({win::mod_control, win::vk_space}).id, HOTKEY_COMPRESS);
  EXPECT_EQ(sim.hotkeys.at({win::mod_alt, win::vk_d}).id, HOTKEY_TOGGLE);
  EXPECT_EQ(sim.hotkeys.at({win::mod_alt, win::vk_p}).id, HOTKEY_MENU);
  EXPECT_EQ(sim.hotkeys.at({win::mod_control, win::vk_space}).window, window);
  EXPECT_EQ(sim.stderr_text, kRunningLine);

  const AppStateView s = state();
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.session_tokens, 0u);
  EXPECT_EQ(s.lifetime_tokens, 0u);
}

TEST_F(App_, ConfigurationFailureEndsWithOneBeforeAnythingVisible) {
  App failing{sim, [] { return ConfigLoadResult{std::nullopt, "no such file: config.json"}; }, sim::collapse_spaces};
  EXPECT_EQ(failing.run(), 1);
  EXPECT_EQ(sim.stderr_text, "[TVX] ERROR: Could not load config.json \u2014 no such file: config.json\n");
  // No events and no registry entries prove that the configuration is loaded first: neither the
  // Run key nor a window, icon or hot key was touched.
  EXPECT_TRUE(sim.events.empty());
  EXPECT_TRUE(sim.registry.empty());
}

TEST_F(App_, RegistrationFailureIsAWarning) {
  // Makes open_key return 5. The number reappears in the warning, and start-up carries on to the
  // running line.
  sim.registry_open_error = 5;
  EXPECT_EQ(app.start(), std::nullopt);
  EXPECT_EQ(sim.stderr_text,
            "[TVX] Warning: could not register startup: RegOpenKeyExW failed: WIN32_ERROR(5)\n" + kRunningLine);
}

TEST_F(App_, WindowCreationFailureIsSilent) {
  sim.fail_create_window = true;
  EXPECT_EQ(app.start(), std::nullopt);
  EXPECT_EQ(app.handles().message_window.load(), 0u);
  EXPECT_EQ(sim.stderr_text, kRunningLine);
}

TEST_F(App_, SecondCopyExitsWithOneAfterRemovingItsIcon) {
  const WindowHandle first = start_clean();
  // Both apps share one desktop, so this one finds Ctrl+Space taken. It stops before hot keys 2
  // and 3 and deletes the icon it had already added (notify_icon 2). Icons are keyed by window and
  // id, so the first copy's icon stays.
  App second{sim, good_config, sim::collapse_spaces};
  EXPECT_EQ(second.run(), 1);
  const WindowHandle second_window = second.handles().message_window.load();
  EXPECT_THAT(sim.events, ElementsAre("open_key", "create_window TVX_MsgWnd", "notify_icon 0", "notify_icon 1",
                                      "register_hotkey 1", "notify_icon 2"));
  EXPECT_EQ(sim.tray_calls.back().icon.window, second_window);
  EXPECT_EQ(sim.stderr_text,
            "[TVX] ERROR: Could not register Ctrl+Space hotkey: Hot key is already registered. (1409)\n");
  EXPECT_EQ(sim.tray.size(), 1u);
  EXPECT_TRUE(sim.tray.contains({first, 1}));

  // The first copy keeps working.
  sim.set_field("a        b", 0, 0);
  queue(win::wm_hotkey, HOTKEY_COMPRESS);
  EXPECT_EQ(app.loop(), 0);
  EXPECT_EQ(sim.field->text, "a b");
  EXPECT_EQ(state().session_tokens, 1u);
}

TEST_F(App_, OtherHotKeysMayBeMissing) {
  // Another window already holds Alt+D and Alt+P. Unlike Ctrl+Space, these two may be refused:
  // start-up succeeds, keeps the icon and logs nothing about them.
  sim.hotkeys[{win::mod_alt, win::vk_d}] = sim::Hotkey{0x999, 9};
  sim.hotkeys[{win::mod_alt, win::vk_p}] = sim::Hotkey{0x999, 8};
  EXPECT_EQ(app.start(), std::nullopt);
  EXPECT_EQ(sim.stderr_text, kRunningLine);
  EXPECT_EQ(sim.tray.size(), 1u);
}

TEST_F(App_, CompressAddsToBothCountersAndRepaintsTheDashboard) {
  start_clean();
  // Queued ahead of the hot key, so the dashboard is open by the time the counters change and
  // there is a window to invalidate.
  queue(WM_APP_DASHBOARD);
  // Nothing is selected, and the simulated Ctrl+C copies nothing in that case, so the text can
  // only be fetched after a Ctrl+A.
  sim.set_field("a            b", 0, 0);  // 12 spaces: 11 bytes, 2 tokens
  queue(win::wm_hotkey, HOTKEY_COMPRESS);
  EXPECT_EQ(app.loop(), 0);
  const WindowHandle dashboard = app.handles().dashboard.load();
  ASSERT_NE(dashboard, 0u);
  EXPECT_EQ(state().session_tokens, 2u);
  EXPECT_EQ(state().lifetime_tokens, 2u);
  EXPECT_EQ(sim.windows.at(dashboard).invalidations, 1);
  sim.paint(dashboard);
  EXPECT_EQ(sim.windows.at(dashboard).painted.at(1).text, "2");

  // A compression that saves nothing changes nothing and repaints nothing.
  queue(win::wm_hotkey, HOTKEY_COMPRESS);
  app.loop();
  EXPECT_EQ(state().session_tokens, 2u);
  EXPECT_EQ(sim.windows.at(dashboard).invalidations, 1);
}

TEST_F(App_, TokensAreAddedAsA32BitCount) {
  // Reports 0x100000005 tokens, which is 2^32 + 5. Only the low 32 bits are added, so both
  // counters end at 5. Dropping the first character makes the result differ from the selected
  // text.
  App big{sim, good_config, [](std::string_view text, const Config&) {
            return PipelineResult{std::string(text.substr(1)), 1, 0x100000005ull, 1};
          }};
  EXPECT_EQ(big.start(), std::nullopt);
  sim.set_field("abc", 0, 3);
  sim.queue.push_back(Message{big.handles().message_window.load(), win::wm_hotkey, HOTKEY_COMPRESS, 0});
  big.loop();
  EXPECT_EQ(read_state(big.state()).session_tokens, 5u);
  EXPECT_EQ(read_state(big.state()).lifetime_tokens, 5u);
}

TEST_F(App_, DisabledCtrlSpaceDoesNothing) {
  start_clean();
  queue(win::wm_hotkey, HOTKEY_TOGGLE);
  app.loop();
  sim.stderr_text.clear();
  sim.set_field("a        b", 0, 0);
  queue(win::wm_hotkey, HOTKEY_COMPRESS);
  app.loop();
  EXPECT_EQ(sim.stderr_text, "");
  // Not a single key was sent: the enabled check comes before the simulated Ctrl+C.
  EXPECT_TRUE(sim.key_calls.empty());
  EXPECT_EQ(sim.field->text, "a        b");
}

TEST_F(App_, ToggleLinesTipAndDashboard) {
  const WindowHandle window = start_clean();
  queue(WM_APP_DASHBOARD);
  // The app starts enabled, so three toggles give off, on, off. The log names the source: the hot
  // key writes "Alt+D", the posted WM_APP_TOGGLE writes "Toggled". Each toggle makes one tray call
  // and one invalidation.
  queue(win::wm_hotkey, HOTKEY_TOGGLE);
  queue(WM_APP_TOGGLE);
  queue(win::wm_hotkey, HOTKEY_TOGGLE);
  app.loop();
  EXPECT_EQ(sim.stderr_text,
            "[TVX] Alt+D \u2014 enabled=false\n[TVX] Toggled \u2014 enabled=true\n[TVX] Alt+D \u2014 enabled=false\n");
  ASSERT_EQ(sim.tray_calls.size(), 3u);
  EXPECT_EQ(sim.tray_calls[0].icon.tip, u"Tavrin \u2014 Disabled");
  EXPECT_EQ(sim.tray_calls[1].icon.tip, u"Tavrin \u2014 Active (Alt+D to disable)");
  EXPECT_EQ(sim.tray.at({window, 1}).tip, u"Tavrin \u2014 Disabled");
  const WindowHandle dashboard = app.handles().dashboard.load();
  EXPECT_EQ(sim.windows.at(dashboard).invalidations, 3);
  sim.paint(dashboard);
  EXPECT_EQ(sim.windows.at(dashboard).painted.at(0).text, "Status:  Disabled");
  EXPECT_EQ(sim.control(dashboard, IDC_TOGGLE)->text, "Enable");
}

TEST_F(App_, TrayCallbacksAndMenuHotKey) {
  struct Row {
    const char* name;
    std::uint32_t message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    std::size_t menus;
    bool dashboard;
  };
  // The mouse message sits in the low word of lparam, so the row with a bit set in the high word
  // still counts as a right click. Messages and hot key ids without an entry in the loop's table
  // must have no effect.
  const Row rows[] = {
      {"left_up_opens_dashboard", WM_APP_TRAY, 0, win::wm_lbuttonup, 0, true},
      {"double_click_menu", WM_APP_TRAY, 0, win::wm_lbuttondblclk, 1, false},
      {"right_up_menu", WM_APP_TRAY, 0, win::wm_rbuttonup, 1, false},
      {"high_word_ignored", WM_APP_TRAY, 0, 0x00010000 | win::wm_rbuttonup, 1, false},
      {"mouse_move_nothing", WM_APP_TRAY, 0, 0x0200, 0, false},
      {"alt_p_menu", win::wm_hotkey, HOTKEY_MENU, 0, 1, false},
      {"unknown_hotkey", win::wm_hotkey, 7, 0, 0, false},
      {"unassigned_app_message", 0x8005, 0, 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::SimDesktop s;
    App a{s, good_config, sim::collapse_spaces};
    ASSERT_EQ(a.start(), std::nullopt);
    const WindowHandle window = a.handles().message_window.load();
    const std::string log = s.stderr_text;
    s.queue.push_back(Message{window, row.message, row.wparam, row.lparam});
    EXPECT_EQ(a.loop(), 0);
    EXPECT_EQ(s.menus.size(), row.menus);  // once, though the message also reaches the window
    EXPECT_EQ(a.handles().dashboard.load() != 0, row.dashboard);
    // No menu answer is prepared, so the menu returns 0 as if dismissed. Showing it must not quit,
    // toggle or log.
    EXPECT_FALSE(s.quit_posted);
    EXPECT_TRUE(read_state(a.state()).enabled);
    EXPECT_EQ(s.stderr_text, log);
  }
}

TEST_F(App_, TrayCallbackSentStraightToTheWindowIsHandledToo) {
  const WindowHandle window = start_clean();
  // Goes round the loop. The empty result passes the message on to the default procedure, although
  // the menu has been shown.
  EXPECT_EQ(sim.send(window, WM_APP_TRAY, 0, win::wm_rbuttonup), std::nullopt);
  EXPECT_EQ(sim.menus.size(), 1u);
}

TEST_F(App_, MenuChoicesComeBackThroughTheLoop) {
  const WindowHandle window = start_clean();
  // Each menu takes the next answer from the front, one per round. The toggle chosen in the first
  // round is carried out before the second menu is built, which is why menus.at(1) starts with the
  // disabled text.
  sim.menu_answers = {IDM_TOGGLE, IDM_DASHBOARD, IDM_UNINSTALL, IDM_QUIT};
  for (int i = 0; i < 4; ++i) {
    queue(win::wm_hotkey, HOTKEY_MENU);
    EXPECT_EQ(app.loop(), 0);  // the menu, then the command it posted
  }
  EXPECT_FALSE(state().enabled);
  EXPECT_EQ(sim.menus.at(1).at(0).text, "    Tavrin Disabled");  // rebuilt every time
  EXPECT_NE(app.handles().dashboard.load(), 0u);
  EXPECT_TRUE(sim.quit_posted);
  EXPECT_EQ(sim.quit_code, 0);
  EXPECT_FALSE(sim.tray.contains({window, 1}));
}

TEST_F(App_, QuitAndPostedDestroyRemoveTheIconAndQuit) {
  for (const std::uint32_t message : {WM_APP_QUIT, win::wm_destroy}) {
    sim::SimDesktop s;
    App a{s, good_config, sim::collapse_spaces};
    // dispatch delivers nothing for window 0, so the loop itself has to act on both messages. They
    // are queued before run(), which does the start-up first.
    s.queue.push_back(Message{0, message, 0, 0});  // posted to the thread
    EXPECT_EQ(a.run(), 0);
    EXPECT_TRUE(s.tray.empty());
    EXPECT_TRUE(s.quit_posted);
    EXPECT_EQ(s.quit_code, 0);
  }
}

TEST_F(App_, EndOfSession) {
  const WindowHandle window = start_clean();
  // Answering 1 agrees to the end of the session. The icon goes at this point, and the stored
  // handle is set to 0 so that a second query does not delete it again.
  EXPECT_EQ(sim.send(window, win::wm_queryendsession), 1);
  EXPECT_TRUE(sim.tray.empty());
  ASSERT_EQ(sim.tray_calls.size(), 1u);
  EXPECT_EQ(sim.tray_calls[0].operation, win::nim_delete);
  EXPECT_EQ(sim.tray_calls[0].icon.window, window);
  EXPECT_EQ(app.handles().message_window.load(), 0u);
  EXPECT_TRUE(sim.quit_posted);

  // Asked again: the handle is gone, so only the quit is posted.
  sim.quit_posted = false;
  EXPECT_EQ(sim.send(window, win::wm_queryendsession), 1);
  EXPECT_EQ(sim.tray_calls.size(), 1u);
  EXPECT_TRUE(sim.quit_posted);

  EXPECT_EQ(sim.send(window, win::wm_endsession, 0), std::nullopt);  // cancelled: DefWindowProcW
  EXPECT_EQ(sim.exit_code, std::nullopt);
  // A wparam of 1 confirms that the session is ending, and the program exits with 0 from inside
  // the window procedure. The simulator only records the code.
  sim.send(window, win::wm_endsession, 1);
  EXPECT_EQ(sim.exit_code, 0);
}

TEST_F(App_, OtherMessagesGoToDefWindowProc) {
  const WindowHandle window = start_clean();
  // The loop acts on the first three itself and also dispatches them. If the window procedure
  // reacted as well, one WM_APP_TOGGLE would toggle twice and end where it began.
  for (const std::uint32_t message : {win::wm_hotkey, WM_APP_QUIT, WM_APP_TOGGLE, 0x8005u, win::wm_paint}) {
    EXPECT_EQ(sim.send(window, message), std::nullopt) << message;
  }
  EXPECT_TRUE(state().enabled);
  EXPECT_FALSE(sim.quit_posted);
}

// Explorer restarted: the icon comes back with the tip of the current state.
TEST_F(App_, TaskbarCreatedAddsTheIconAgain) {
  const WindowHandle window = start_clean();
  // Switched off first, so that the tip put back later can be told from the "Active" one of
  // start-up.
  queue(win::wm_hotkey, HOTKEY_TOGGLE);
  app.loop();
  sim.tray.clear();  // Explorer's new tray is empty
  sim.tray_calls.clear();
  EXPECT_EQ(sim.send(window, sim::kTaskbarCreated), 0);
  ASSERT_EQ(sim.tray_calls.size(), 2u);
  EXPECT_EQ(sim.tray_calls[0].operation, win::nim_add);
  EXPECT_EQ(sim.tray.at({window, 1}).tip, u"Tavrin \u2014 Disabled");
}

// Ending within the restore delay of a paste gives the user's clipboard
// back at once, whether the loop quits or the session ends under it.
TEST_F(App_, EndingWithinTheRestoreDelayGivesTheClipboardBack) {
  // Holds text and a second format, so comparing with it fails if only the text is brought back.
  const sim::ClipboardContent user{u"user's text", {{sim::cf_dib, "BM-pixels"}}};
  {
    sim.clipboard_content = user;
    sim.set_field("one     two", 0, 0);
    start_clean();
    queue(win::wm_hotkey, HOTKEY_COMPRESS);
    // Queued right behind the hot key, so the quit is handled before the delayed restore is due.
    // The restore count is already 1 before advance() moves the clock.
    queue(WM_APP_QUIT);
    EXPECT_EQ(app.loop(), 0);
    EXPECT_EQ(sim.field->text, "one two");
    EXPECT_EQ(sim.clipboard_content, user);
    EXPECT_EQ(sim.restores, 1);
    sim.advance(600);  // the task finds nothing left to do
    EXPECT_EQ(sim.restores, 1);
  }
  {
    sim::SimDesktop s;
    s.clipboard_content = user;
    s.set_field("one     two", 0, 0);
    App a{s, good_config, sim::collapse_spaces};
    ASSERT_EQ(a.start(), std::nullopt);
    const WindowHandle window = a.handles().message_window.load();
    // Called directly instead of through loop(), which lets the test look between the paste and
    // the restore: the clipboard still holds the compressed text until the session query gives the
    // user's content back.
    a.on_loop_message(Message{window, win::wm_hotkey, HOTKEY_COMPRESS, 0});
    EXPECT_EQ(s.clipboard_content.text, u"one two");
    EXPECT_EQ(s.send(window, win::wm_queryendsession), 1);
    EXPECT_EQ(s.clipboard_content, user);
    EXPECT_EQ(s.restores, 1);
  }
}

TEST_F(App_, RunEndsWithZeroAtQuit) {
  sim.set_field("one     two", 0, 0);
  // run() creates the window itself, so its handle cannot be asked for beforehand and the
  // simulator's first number is written out.
  sim.queue.push_back(Message{0x100, win::wm_hotkey, HOTKEY_COMPRESS, 0});  // the first window made
  sim.queue.push_back(Message{0x100, WM_APP_QUIT, 0, 0});
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(sim.field->text, "one two");
  // Four of the five spaces go, and 4 / 4 gives the 1 token in the line.
  EXPECT_THAT(sim.stderr_text, HasSubstr("[TVX] Done \u2014 saved 1 tokens (4 chars)\n"));
  EXPECT_TRUE(sim.quit_posted);
}

}  // namespace
}  // namespace tavrin::shell

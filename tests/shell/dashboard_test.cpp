// The dashboard: its window and controls, what it paints where and in which
// colour, the money with six decimals, the centring, one window at a time,
// and what its button and check box do.
#include "shell/dashboard.h"

#include <gtest/gtest.h>

#include <bit>

#include "shell/constants.h"
#include "sim_desktop.h"

namespace tavrin::shell {
namespace {

// Opens the dashboard on a simulated desktop and compares what the simulator recorded with literal
// values. Each fixture test gets its own desktop, application state and window handles, and the
// open window shares ownership of the state. A test changes the state or sends a message through
// the simulator, then reads the window record, the painted texts, the posted messages or the
// registry. The simulator does not paint on its own, so sim.paint has to come before painted text
// is read.
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// No simulated window has this handle. Posting only records the target, so a recognisable number
// is enough.
constexpr WindowHandle kMessageWindow = 0x77;

class Dashboard : public testing::Test {
 protected:
  Dashboard() { handles->message_window = kMessageWindow; }

  // The handle is read back from the shared handles, so a failed creation shows up as 0.
  WindowHandle open() {
    open_dashboard(sim, state, handles);
    return handles->dashboard.load();
  }
  // The three fields change under one lock, so a reader that takes the same mutex cannot see a mix
  // of old and new values.
  void set_state(bool enabled, std::uint64_t session, std::uint64_t lifetime) {
    std::lock_guard lock(state->mutex);
    state->enabled = enabled;
    state->session_tokens = session;
    state->lifetime_tokens = lifetime;
  }

  sim::SimDesktop sim;
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  std::shared_ptr<WindowHandles> handles = std::make_shared<WindowHandles>();
};

TEST_F(Dashboard, WindowAndControls) {
  // The data is not the program's path: the box is ticked because the value exists, whatever it
  // holds.
  sim.registry[kRun]["Tavrin"] = "\"x\"";
  const WindowHandle w = open();
  ASSERT_NE(w, 0u);
  const sim::SimWindow& window = sim.windows.at(w);
  EXPECT_EQ(window.spec.class_name, "TVX_Dashboard");
  EXPECT_TRUE(window.spec.white_background);
  EXPECT_EQ(window.spec.ex_style, 0x00040000u);
  EXPECT_EQ(window.spec.title, "Tavrin \u2014 Dashboard");
  EXPECT_EQ(window.spec.style, 0x00C80000u);
  EXPECT_EQ(window.spec.x, win::cw_usedefault);
  EXPECT_EQ(window.spec.y, win::cw_usedefault);
  EXPECT_EQ(window.spec.width, 420);
  EXPECT_EQ(window.spec.height, 400);
  EXPECT_EQ(window.show_count, 1);

  struct Row {
    const char* cls;
    int id;
    std::uint32_t style;
    int x, y, width, height;
    // nullopt stands for a control created without a text, which the simulator keeps apart from an
    // empty string.
    std::optional<std::string> text;
  };
  const std::vector<Row> expected{
      {"STATIC", 0, 0x50000000, 20, 16, 280, 28, "Tavrin"},
      {"STATIC", 0, 0x50000000, 20, 88, 140, 20, "Tokens today:"},
      {"STATIC", 0, 0x50000000, 20, 116, 160, 20, "Money saved (session):"},
      {"STATIC", 0, 0x50000000, 20, 144, 170, 20, "Money saved (lifetime):"},
      {"BUTTON", 201, 0x50010000, 20, 188, 120, 30, "Disable"},
      {"BUTTON", 203, 0x50010003, 20, 234, 200, 24, "Start with Windows"},
      {"STATIC", 0, 0x50000001, 20, 278, 370, 1, std::nullopt},
      {"STATIC", 0, 0x50000000, 20, 292, 370, 20, "Ctrl+Space compress  \u00B7  Alt+D toggle  \u00B7  Alt+P menu"},
      {"STATIC", 0, 0x50000000, 20, 312, 200, 20, kProductWebAddress},
  };
  // Stops the test on a different count, because the loop indexes both lists by position. Creation
  // order is therefore part of what is checked.
  ASSERT_EQ(window.controls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const sim::SimControl& c = window.controls[i];
    const Row& e = expected[i];
    EXPECT_EQ(c.class_name, e.cls);
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.style, e.style);
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.width, c.height}), (std::vector<int>{e.x, e.y, e.width, e.height}));
    EXPECT_EQ(c.text, e.text);
  }
  EXPECT_TRUE(sim.control(w, IDC_STARTUP)->checked);
}

TEST_F(Dashboard, DisabledStateAndNoRunValue) {
  // Set before opening and never painted, so the button's label has to be right from creation on.
  set_state(false, 0, 0);
  const WindowHandle w = open();
  EXPECT_EQ(sim.control(w, IDC_TOGGLE)->text, "Enable");
  EXPECT_FALSE(sim.control(w, IDC_STARTUP)->checked);
}

TEST_F(Dashboard, PaintsStatusCountsAndMoney) {
  struct Row {
    const char* name;
    bool enabled;
    std::uint64_t session, lifetime;
    std::string status;
    // A COLORREF with red in the lowest byte: 0x00327A2E is red 0x2E, green 0x7A, blue 0x32.
    std::uint32_t colour;
    std::string tokens, session_money, lifetime_money, button;
  };
  // The last row shows the limit of a double. 2^64 - 1 tokens are worth about 4.6e12, where
  // neighbouring doubles lie 1/1024 apart, so the exact .387904 becomes 397/1024 and prints as
  // .387695.
  const Row rows[] = {
      {"zero", true, 0, 0, "Status:  Active \u2713", 0x00327A2E, "0", "$0.000000", "$0.000000", "Disable"},
      {"one_token", true, 1, 1, "Status:  Active \u2713", 0x00327A2E, "1", "$0.000000", "$0.000000", "Disable"},
      {"four_tokens", false, 4, 4, "Status:  Disabled", 0x00AA2222, "4", "$0.000001", "$0.000001", "Enable"},
      {"thousand", true, 1000, 4000000, "Status:  Active \u2713", 0x00327A2E, "1000", "$0.000250", "$1.000000",
       "Disable"},
      {"large", true, 18446744073709551615ull, 123456789012ull, "Status:  Active \u2713", 0x00327A2E,
       "18446744073709551615", "$4611686018427.387695", "$30864.197253", "Disable"},
  };
  // Opened once for all rows: the state changes behind an open window, so the texts and the
  // button's label must be taken from it at each paint.
  const WindowHandle w = open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set_state(row.enabled, row.session, row.lifetime);
    sim.paint(w);
    const std::vector<sim::PaintedText>& p = sim.windows.at(w).painted;
    ASSERT_EQ(p.size(), 4u);
    const auto check = [](const sim::PaintedText& t, int x, int y, const std::string& text, std::uint32_t colour) {
      EXPECT_EQ(t.x, x);
      EXPECT_EQ(t.y, y);
      EXPECT_EQ(t.text, text);
      EXPECT_EQ(t.colour, colour);
      EXPECT_TRUE(t.transparent);
    };
    check(p[0], 20, 36, row.status, row.colour);
    check(p[1], 200, 88, row.tokens, 0x00222222);
    check(p[2], 190, 116, row.session_money, 0x00222222);
    check(p[3], 200, 144, row.lifetime_money, 0x00222222);
    EXPECT_EQ(sim.control(w, IDC_TOGGLE)->text, row.button);
  }
}

TEST(FormatMoney, SixDecimals) {
  // Compares the bits, since a price that is off in its last place could still print the same six
  // decimals.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(PRICE_PER_TOKEN), 0x3E90C6F7A0B5ED8Du);
  EXPECT_EQ(format_money(0), "$0.000000");
  EXPECT_EQ(format_money(1), "$0.000000");
  // 2 x 2.5e-7 is a little under 0.0000005 in binary, so it rounds down.
  EXPECT_EQ(format_money(2), "$0.000000");
  EXPECT_EQ(format_money(4), "$0.000001");
  EXPECT_EQ(format_money(1000), "$0.000250");
  EXPECT_EQ(format_money(4000000), "$1.000000");
}

// x = left + (work width - window width) / 2, truncated toward zero, and
// the same for y; the size is kept.
TEST_F(Dashboard, CentresOnTheWorkArea) {
  struct Row {
    const char* name;
    Rect work;
    bool zero_window;
    Rect expected;
  };
  // In the second row the work area is 1001 x 801, so x = 100 + 581 / 2 = 390 and y = 30 + 401 / 2
  // = 230. In the third, -319 / 2 gives -159, where rounding down would give -160.
  const Row rows[] = {
      {"even", {0, 0, 1920, 1040}, false, {750, 320, 1170, 720}},
      {"odd_with_offset", {100, 30, 1101, 831}, false, {390, 230, 810, 630}},
      {"smaller_than_window", {0, 0, 101, 99}, false, {-159, -150, 261, 250}},
      {"no_work_area", {0, 0, 0, 0}, false, {-210, -200, 210, 200}},
      {"no_window_rect", {0, 0, 1001, 1001}, true, {500, 500, 500, 500}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::SimDesktop s;
    s.work_area_value = row.work;
    // When set, window_rect reports an all-zero rectangle. The window then counts as 0 wide and
    // high, and 1001 / 2 puts an empty rectangle at 500, 500.
    s.zero_window_rect = row.zero_window;
    // Fresh handles for each row: with a dashboard already stored, the call would show that window
    // again instead of centring a new one.
    auto h = std::make_shared<WindowHandles>();
    open_dashboard(s, state, h);
    s.zero_window_rect = false;
    EXPECT_EQ(s.windows.at(h->dashboard.load()).rect, row.expected);
  }
}

TEST_F(Dashboard, OneAtATime) {
  const WindowHandle w = open();
  sim.move_window(w, 5, 6, 420, 400);  // the user moved it
  EXPECT_EQ(open(), w);
  EXPECT_EQ(sim.live_windows("TVX_Dashboard").size(), 1u);
  EXPECT_EQ(sim.windows.at(w).show_count, 2);
  EXPECT_EQ(sim.windows.at(w).rect, (Rect{5, 6, 425, 406}));  // not moved back
}

TEST_F(Dashboard, CloseDestroysAndReopenCreatesAnew) {
  set_state(true, 7, 7);
  const WindowHandle w = open();
  EXPECT_EQ(sim.send(w, win::wm_close), 0);
  EXPECT_EQ(handles->dashboard.load(), 0u);
  EXPECT_TRUE(sim.windows.at(w).destroyed);
  // The remaining 1 is the fixture's own pointer. The simulator drops the window procedure on
  // destruction, and with it whatever the procedure captured.
  EXPECT_EQ(state.use_count(), 1);  // the window's reference went with it

  const WindowHandle again = open();
  EXPECT_NE(again, w);
  sim.paint(again);
  EXPECT_EQ(sim.windows.at(again).painted.at(1).text, "7");
}

// A count of 1 shows that the failed attempt kept no reference to the state, and the second open()
// that it left nothing behind to block a new try.
TEST_F(Dashboard, FailedCreationLeavesNoHandle) {
  sim.fail_create_window = true;
  EXPECT_EQ(open(), 0u);
  EXPECT_EQ(state.use_count(), 1);
  sim.fail_create_window = false;
  EXPECT_NE(open(), 0u);
}

TEST_F(Dashboard, ToggleButtonPostsToTheMessageWindowAndRepaints) {
  const WindowHandle w = open();
  sim.click_control(w, IDC_TOGGLE);
  ASSERT_EQ(sim.posted.size(), 1u);
  EXPECT_EQ(sim.posted[0].window, kMessageWindow);
  EXPECT_EQ(sim.posted[0].message, WM_APP_TOGGLE);
  EXPECT_EQ(sim.windows.at(w).invalidations, 1);
  EXPECT_TRUE(read_enabled(*state));  // only the loop changes the state
  // An unknown control id is answered with 0 but posts nothing, so the count stays at 1.
  EXPECT_EQ(sim.send(w, win::wm_command, 999), 0);
  EXPECT_EQ(sim.posted.size(), 1u);
}

TEST_F(Dashboard, StartupBoxWritesOrDeletesTheRunValue) {
  sim.registry[kRun]["Tavrin"] = "\"x\"";
  const WindowHandle w = open();
  // click_control flips the box before it sends the command, so the handler sees the new state:
  // unticked deletes, ticked writes.
  sim.click_control(w, IDC_STARTUP);  // untick
  EXPECT_FALSE(sim.registry[kRun].contains("Tavrin"));
  sim.click_control(w, IDC_STARTUP);  // tick
  // The path is stored in quotes because it contains a space, which could otherwise end the
  // program name early.
  EXPECT_EQ(sim.registry[kRun]["Tavrin"], "\"C:\\Program Files\\Tavrin\\tavrin.exe\"");
  sim.registry_open_error = 5;        // fails silently, the box keeps its state
  sim.click_control(w, IDC_STARTUP);
  EXPECT_FALSE(sim.control(w, IDC_STARTUP)->checked);
  EXPECT_TRUE(sim.stderr_text.empty());
}

}  // namespace
}  // namespace tavrin::shell

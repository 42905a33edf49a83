/*
 * Creates, paints and answers the dashboard window. open_dashboard shows the window recorded in
 * WindowHandles, or builds a DashboardWindow to receive a new window's messages: WM_CREATE makes
 * the controls, WM_PAINT draws the figures from a fresh reading of the state, and WM_DESTROY
 * clears the record so that the next call can build another. The toggle button changes no state
 * itself; it posts to the message window, and the result comes back through a repaint.
 */
#include "shell/dashboard.h"

#include <charconv>
#include <utility>

#include "shell/constants.h"
#include "shell/startup.h"

namespace tavrin::shell {
namespace {

constexpr std::uint32_t kActiveColour = 0x00327A2E;    // red 46, green 122, blue 50
constexpr std::uint32_t kDisabledColour = 0x00AA2222;  // red 34, green 34, blue 170
constexpr std::uint32_t kFigureColour = 0x00222222;

// What the window keeps while it exists: a reference to the state and the
// message window to which the toggle button posts.
struct DashboardData {
  std::shared_ptr<AppState> state;
  WindowHandle message_window = 0;
};

// Kept alive by the procedure closure handed to create_window. data_ is set from construction
// until WM_DESTROY; the handlers test it because messages can still arrive after that. The
// platform is held by plain reference and must outlive the window.
class DashboardWindow {
 public:
  DashboardWindow(Platform& platform, std::shared_ptr<WindowHandles> handles,
                  std::unique_ptr<DashboardData> data)
      : platform_(platform), handles_(std::move(handles)), data_(std::move(data)) {}

  std::optional<std::intptr_t> proc(const Message& m) {
    switch (m.message) {
      case win::wm_create:
        create_controls(m.window);
        return 0;
      case win::wm_paint:
        if (!data_) return std::nullopt;
        paint(m.window);
        return 0;
      case win::wm_command:
        // The low word of wparam is the control's id; the notification code in the high word is
        // dropped.
        command(m.window, static_cast<int>(m.wparam & 0xFFFF));
        return 0;
      case win::wm_close:
        // Destroying leads to WM_DESTROY below. No quit message is posted, so closing the
        // dashboard leaves the program running.
        platform_.destroy_window(m.window);
        return 0;
      case win::wm_destroy:
        data_.reset();
        // Without this, open_dashboard would go on showing a window that no longer exists.
        handles_->dashboard.exchange(0);
        return 0;
      default:
        return std::nullopt;
    }
  }

 private:
  void control(WindowHandle parent, std::string_view cls, int id, std::uint32_t style, int x, int y,
               int width, int height, std::optional<std::string_view> text) {
    (void)platform_.create_control(parent, cls, id, style, x, y, width, height, text);
  }

  // Only the captions are controls. paint() draws the figures beside them at the same heights, 88,
  // 116 and 144, so moving a row means changing both methods.
  void create_controls(WindowHandle self) {
    const std::uint32_t label = win::ws_child_visible;
    control(self, "STATIC", 0, label, 20, 16, 280, 28, "Tavrin");
    control(self, "STATIC", 0, label, 20, 88, 140, 20, "Tokens today:");
    control(self, "STATIC", 0, label, 20, 116, 160, 20, "Money saved (session):");
    control(self, "STATIC", 0, label, 20, 144, 170, 20, "Money saved (lifetime):");
    const bool enabled = data_ ? read_enabled(*data_->state) : true;
    control(self, "BUTTON", IDC_TOGGLE, win::ws_child_visible_tabstop, 20, 188, 120, 30,
            enabled ? "Disable" : "Enable");
    control(self, "BUTTON", IDC_STARTUP, win::ws_child_visible_tabstop | win::bs_autocheckbox, 20, 234,
            200, 24, "Start with Windows");
    // The registry is read once, at creation; an open dashboard does not follow later changes made
    // elsewhere.
    if (is_startup_registered(platform_)) {
      (void)platform_.send_control_message(self, IDC_STARTUP, win::bm_setcheck, win::bst_checked, 0);
    }
    control(self, "STATIC", 0, label | win::ss_center, 20, 278, 370, 1, std::nullopt);
    control(self, "STATIC", 0, label, 20, 292, 370, 20,
            "Ctrl+Space compress  \u00B7  Alt+D toggle  \u00B7  Alt+P menu");
    control(self, "STATIC", 0, label, 20, 312, 200, 20, kProductWebAddress);
  }

  void paint(WindowHandle self) {
    // One reading supplies the figures, the status line and the button label, so they agree within
    // a repaint.
    const AppStateView view = read_state(*data_->state);
    const std::string tokens = std::to_string(view.session_tokens);
    const std::string session = format_money(view.session_tokens);
    const std::string lifetime = format_money(view.lifetime_tokens);
    const std::unique_ptr<Painter> painter = platform_.begin_paint(self);
    if (!painter) return;
    painter->set_background_transparent();
    painter->set_text_color(view.enabled ? kActiveColour : kDisabledColour);
    painter->text_out(20, 36, view.enabled ? "Status:  Active \u2713" : "Status:  Disabled");
    painter->set_text_color(kFigureColour);
    painter->text_out(200, 88, tokens);
    painter->text_out(190, 116, session);
    painter->text_out(200, 144, lifetime);
    // The hot key and the tray menu toggle too, so the label follows the state here instead of
    // changing on a click.
    platform_.set_control_text(self, IDC_TOGGLE, view.enabled ? "Disable" : "Enable");
  }

  void command(WindowHandle self, int id) {
    if (id == IDC_TOGGLE && data_) {
      // The App acts on this later, from its loop. Windows hands out WM_PAINT only once no posted
      // message is waiting, so the repaint requested next normally shows the new state.
      platform_.post_message(data_->message_window, WM_APP_TOGGLE);
      platform_.invalidate(self);
    } else if (id == IDC_STARTUP) {
      // An auto check box flips before it notifies its parent, so this reads the state after the
      // click.
      const std::intptr_t check = platform_.send_control_message(self, IDC_STARTUP, win::bm_getcheck, 0, 0);
      // The outcome is not shown: the box keeps the state the user gave it.
      if (check == static_cast<std::intptr_t>(win::bst_checked)) {
        (void)register_startup(platform_, platform_);
      } else {
        unregister_startup(platform_);
      }
    }
  }

  Platform& platform_;
  std::shared_ptr<WindowHandles> handles_;
  std::unique_ptr<DashboardData> data_;
};

}  // namespace

std::string format_money(std::uint64_t tokens) {
  // std::to_chars rounds the exact binary value the same way on every C
  // library, unlike printf on some Windows runtimes.
  char buffer[64] = {'$'};
  // Writing starts after the "$" and six decimals are kept: 1,234,567 tokens are worth 0.30864175,
  // giving "$0.308642". The largest 64-bit count needs 13 digits before the point, so 64
  // characters are ample.
  const auto [end, error] = std::to_chars(buffer + 1, buffer + sizeof buffer,
                                          static_cast<double>(tokens) * PRICE_PER_TOKEN,
                                          std::chars_format::fixed, 6);
  if (error != std::errc{}) return "$";
  return std::string(buffer, end);
}

void open_dashboard(Platform& platform, std::shared_ptr<AppState> state,
                    std::shared_ptr<WindowHandles> handles) {
  if (const WindowHandle open = handles->dashboard.load(); open != 0) {
    platform.show_window(open);  // not brought to the front, not moved
    return;
  }
  // The message window's handle is copied once, here, so it must be stored before a dashboard is
  // opened.
  auto data = std::make_unique<DashboardData>(DashboardData{std::move(state), handles->message_window.load()});
  auto window = std::make_shared<DashboardWindow>(platform, handles, std::move(data));
  WindowSpec spec;
  spec.class_name = "TVX_Dashboard";
  spec.white_background = true;
  spec.ex_style = win::ws_ex_appwindow;
  spec.title = "Tavrin \u2014 Dashboard";
  spec.style = win::ws_caption_sysmenu;
  spec.x = win::cw_usedefault;
  spec.y = win::cw_usedefault;
  spec.width = 420;
  spec.height = 400;
  // WM_CREATE arrives during this call, before the handle is returned, which is why the controls
  // are made with the handle carried by the message.
  const WindowHandle created =
      platform.create_window(spec, [window](const Message& m) { return window->proc(m); });
  if (created == 0) return;  // the data goes with the procedure

  // Centre on the work area; C++ division truncates toward zero, as intended.
  const Rect work = platform.work_area();
  const Rect outer = platform.window_rect(created);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  // For a work area of 1920 by 1040 at the origin and a window of 420 by 400, this gives x 750 and
  // y 320.
  const int x = work.left + ((work.right - work.left) - width) / 2;
  const int y = work.top + ((work.bottom - work.top) - height) / 2;
  platform.move_window(created, x, y, width, height);

  handles->dashboard.exchange(created);
  platform.show_window(created);
}

}  // namespace tavrin::shell

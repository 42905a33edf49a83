// The dashboard window: whether compression is on, the tokens saved since
// start-up and what they are worth, a button that asks the message loop to
// toggle and a "Start with Windows" check box. At most one exists; it reads
// AppState and never writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/app_state.h"
#include "shell/platform.h"

namespace tavrin::shell {

inline constexpr double PRICE_PER_TOKEN = 2.5e-7;  // dollars: 0.25 per million
// The product's web address shown on the dashboard: a build setting.
#ifndef TAVRIN_WEB_ADDRESS
#define TAVRIN_WEB_ADDRESS "https://tavrin.example"
#endif
inline constexpr char kProductWebAddress[] = TAVRIN_WEB_ADDRESS;

// "$" and the amount for `tokens` with exactly six decimals.
[[nodiscard]] std::string format_money(std::uint64_t tokens);

// Shows the open dashboard, or creates, centres and shows a new one.
void open_dashboard(Platform& platform, std::shared_ptr<AppState> state,
                    std::shared_ptr<WindowHandles> handles);

}  // namespace tavrin::shell

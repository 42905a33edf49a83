// The product's update page, a build-time setting (CMake cache variable
// TAVRIN_UPDATE_URL). The launcher hands it to `cmd /C start` unquoted, so
// the address may hold only characters that cmd and start take literally:
// the build fails here if it holds anything else or its path is not /update.
#pragma once

#include <string_view>

namespace tavrin::launcher {

#ifndef TAVRIN_UPDATE_URL
#define TAVRIN_UPDATE_URL "https://tavrin.app/update"
#endif

// True when `url` is "http://" or "https://", then a host of ASCII letters,
// digits, dots and hyphens (not empty), an optional ":port" of digits, then
// exactly "/update". Anything else could be read by cmd as an operator
// (& | < > ^ ( ) %), by start as a window title (a quote or a space that
// would need quotes), or could name a different page.
constexpr bool is_safe_update_url(std::string_view url) {
  constexpr std::string_view kPath = "/update";
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (!rest.ends_with(kPath)) return false;
  const std::string_view authority = rest.substr(0, rest.size() - kPath.size());
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
    }
  }
  return true;
}

inline constexpr std::string_view kUpdatePageUrl = TAVRIN_UPDATE_URL;

static_assert(is_safe_update_url(kUpdatePageUrl),
              "TAVRIN_UPDATE_URL must be http(s)://host[:port]/update with a host of letters, "
              "digits, dots and hyphens: cmd /C start would misread anything else");

}  // namespace tavrin::launcher

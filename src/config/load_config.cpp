// Finding and reading config.json. Both candidates are built before either
// is tried; the first one whose metadata can be obtained (following
// symbolic links) is the only one used, even when it then fails to read or
// parse. Paths are kept as UTF-8 strings exactly as built, for the messages,
// and converted to the platform's path type only to touch the file system.
#include "config/load_config.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/config_reader.h"
#include "text/unicode_text.h"

namespace tavrin {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool is_separator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
bool is_separator(char c) { return c == '/'; }
#endif

#ifdef _WIN32
// The environment is UTF-16 on Windows; the narrow getenv would hand out the
// ANSI code page's rendering, which mangles non-ASCII user names. A value
// with an unpaired surrogate is not valid Unicode and counts as unset.
std::optional<std::string> environment_variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr) return std::nullopt;
  std::string out;
  for (const wchar_t* p = value; *p != 0; ++p) {
    char32_t c = static_cast<char16_t>(*p);
    if (c >= 0xD800 && c <= 0xDBFF) {
      const char32_t low = static_cast<char16_t>(p[1]);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    text::append_utf8(out, c);
  }
  return out;
}
#define TAVRIN_ENV_NAME(name) L##name
#else
// A value that is not UTF-8 is not valid Unicode and counts as unset.
std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}
#define TAVRIN_ENV_NAME(name) name
#endif

std::string home_folder() {
  if (auto home = environment_variable(TAVRIN_ENV_NAME("HOME"))) return *home;
  if (auto profile = environment_variable(TAVRIN_ENV_NAME("USERPROFILE"))) return *profile;
  return {};
}

// Appends one component, with a separator unless `base` is empty or
// already ends with one.
void append_component(std::string& base, std::string_view component) {
  if (!base.empty() && !is_separator(base.back())) base += kSeparator;
  base += component;
}

std::vector<std::string> candidates() {
  std::string user_file = home_folder();
  for (std::string_view component : {".config", "tavrin", "config.json"}) {
    append_component(user_file, component);
  }
  return {"config.json", std::move(user_file)};
}

std::filesystem::path to_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool is_present(const std::string& candidate) {
  std::error_code ec;
  (void)std::filesystem::status(to_path(candidate), ec);
  return !ec;
}

// A path as written in the not-found list: in double quotes, with
// backslashes doubled, quotes escaped and control characters spelt out.
std::string quoted_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xf];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string system_message(int error) { return std::generic_category().message(error); }

// Reads the whole file as UTF-8 text, or gives the description of why not.
bool read_text(const std::string& path, std::string* text, std::string* error) {
  const std::filesystem::path fs_path = to_path(path);
  std::error_code ec;
  const auto status = std::filesystem::status(fs_path, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  // Opening a folder for reading succeeds on some systems and fails only on
  // the first read; say what it is right away.
  if (std::filesystem::is_directory(status)) {
    *error = system_message(EISDIR);
    return false;
  }
  errno = 0;
  std::ifstream in(fs_path, std::ios::binary);
  if (!in) {
    *error = system_message(errno != 0 ? errno : EIO);
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = system_message(errno != 0 ? errno : EIO);
    return false;
  }
  if (!text::is_valid_utf8(*text)) {
    *error = "stream did not contain valid UTF-8";
    return false;
  }
  return true;
}

}  // namespace

ConfigLoadResult load_config_file(const std::string& path) {
  ConfigLoadResult result;
  std::string text;
  std::string error;
  if (!read_text(path, &text, &error)) {
    result.error = "Failed to read " + path + ": " + error;
    return result;
  }
  ConfigParseResult parsed = parse_config(text);
  if (!parsed.ok()) {
    result.error = "Failed to parse " + path + ": " + parsed.error.message();
    return result;
  }
  result.config = std::move(parsed.config);
  return result;
}

ConfigLoadResult load_config() {
  const std::vector<std::string> tried = candidates();
  for (const std::string& candidate : tried) {
    if (is_present(candidate)) return load_config_file(candidate);
  }
  ConfigLoadResult result;
  result.error = "config.json not found. Tried: [";
  for (std::size_t i = 0; i < tried.size(); ++i) {
    if (i > 0) result.error += ", ";
    result.error += quoted_path(tried[i]);
  }
  result.error += "]";
  return result;
}

}  // namespace tavrin

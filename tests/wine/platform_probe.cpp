// Checks the Win32 layer's verbs against the real (Wine) system, where the
// end-to-end test cannot see them: the clipboard snapshot keeps every format
// held in global memory (not only text) byte for byte, raw UTF-16 survives,
// an empty clipboard is a snapshot of nothing, the registry verbs write a
// REG_SZ with its NUL, and the process verbs. Prints PASS/FAIL lines; the
// exit code is the number of failures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win32/win32_internal.h"

namespace {

using tavrin::win32::Win32Platform;

int failures = 0;

void check(bool ok, const char* name) {
  std::printf("%s: %s\n", ok ? "PASS" : "FAIL", name);
  if (!ok) ++failures;
}

// Puts raw bytes of one format on the (open) clipboard.
bool put_bytes(UINT format, const std::vector<unsigned char>& bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return false;
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  if (SetClipboardData(format, memory)) return true;
  GlobalFree(memory);
  return false;
}

// The first `size` bytes of one format on the (open) clipboard, or empty.
std::vector<unsigned char> get_bytes(UINT format, size_t size) {
  HANDLE data = GetClipboardData(format);
  if (!data || GlobalSize(data) < size) return {};
  const auto* p = static_cast<const unsigned char*>(GlobalLock(data));
  if (!p) return {};
  std::vector<unsigned char> out(p, p + size);
  GlobalUnlock(data);
  return out;
}

std::vector<unsigned char> small_dib() {
  // A 2x2 32-bit bottom-up DIB: header and four pixels.
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = 2;
  header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  std::vector<unsigned char> bytes(sizeof(header) + 16);
  std::memcpy(bytes.data(), &header, sizeof(header));
  for (size_t i = sizeof(header); i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  return bytes;
}

void clipboard_snapshot(Win32Platform& platform) {
  const UINT html = RegisterClipboardFormatW(L"HTML Format");
  const std::string html_text = "Version:0.9\r\nStartHTML:-1\r\n<b>rich</b> text";
  const std::vector<unsigned char> html_bytes(html_text.begin(), html_text.end() + 1);
  const std::vector<unsigned char> dib = small_dib();
  const std::u16string user_text = u"the user's text \u00e9";

  check(platform.open(), "the clipboard opens without an owner");
  platform.empty();
  check(platform.set_text(user_text), "set_text puts Unicode text on the clipboard");
  check(put_bytes(html, html_bytes), "a rich-text format is put on the clipboard");
  check(put_bytes(CF_DIB, dib), "an image is put on the clipboard");
  platform.close();

  check(platform.open(), "the clipboard opens for the snapshot");
  auto saved = platform.snapshot();
  platform.close();
  check(saved != nullptr, "a snapshot is taken");

  platform.open();
  platform.empty();
  platform.set_text(u"compressed");
  platform.close();

  platform.open();
  check(saved && platform.restore(*saved), "the snapshot is put back");
  platform.close();

  platform.open();
  check(platform.text() == user_text, "the text comes back");
  check(get_bytes(html, html_bytes.size()) == html_bytes, "the rich-text format comes back byte for byte");
  check(get_bytes(CF_DIB, dib.size()) == dib, "the image comes back byte for byte");
  platform.close();

  // Raw UTF-16: an unpaired surrogate is kept, not replaced.
  const std::u16string raw = {u'a', static_cast<char16_t>(0xD800), u'b'};
  platform.open();
  platform.empty();
  platform.set_text(raw);
  platform.close();
  platform.open();
  check(platform.text() == raw, "text() gives the raw units, an unpaired surrogate included");
  platform.close();

  // An empty clipboard is a snapshot of nothing, and restoring it empties.
  platform.open();
  platform.empty();
  platform.close();
  platform.open();
  auto nothing = platform.snapshot();
  platform.close();
  check(nothing != nullptr, "an empty clipboard gives a snapshot (of nothing)");
  platform.open();
  platform.set_text(u"something");
  platform.close();
  platform.open();
  if (nothing) platform.restore(*nothing);
  check(CountClipboardFormats() == 0 && !platform.text(), "restoring the empty snapshot leaves the clipboard empty");
  platform.close();

  const std::uint32_t before = platform.sequence_number();
  platform.open();
  platform.empty();
  platform.set_text(u"x");
  platform.close();
  check(platform.sequence_number() != before, "a write moves the sequence number");
}

void registry(Win32Platform& platform) {
  const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string data = "\"C:\\Program Files\\Tavrin Probe\\t.exe\"";
  check(platform.open_key(run, KEY_WRITE) == 0, "the Run key opens for writing");
  check(platform.set_string("TavrinProbe", data) == 0, "a REG_SZ value is written");
  platform.close_key();
  check(platform.open_key(run, KEY_READ) == 0, "the Run key opens for reading");
  check(platform.query_value("TavrinProbe") == 0, "the value is found");
  platform.close_key();

  HKEY key = nullptr;
  DWORD type = 0;
  DWORD size = 0;
  std::wstring value(64, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &key);
  const LSTATUS status =
      RegQueryValueExW(key, L"TavrinProbe", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
  RegCloseKey(key);
  const std::wstring expected = L"\"C:\\Program Files\\Tavrin Probe\\t.exe\"";
  check(status == ERROR_SUCCESS && type == REG_SZ, "the value is a REG_SZ");
  check(size == (expected.size() + 1) * sizeof(wchar_t), "its byte count includes the NUL");
  check(std::wstring(value.c_str()) == expected, "its data is the quoted path");

  platform.open_key(run, KEY_WRITE);
  check(platform.delete_value("TavrinProbe") == 0, "the value is deleted");
  platform.close_key();
  platform.open_key(run, KEY_READ);
  check(platform.query_value("TavrinProbe") == ERROR_FILE_NOT_FOUND, "a deleted value is not found");
  platform.close_key();
}

void process(Win32Platform& platform) {
  std::string error;
  const auto path = platform.executable_path(error);
  check(path && path->size() > 18 && path->ends_with("platform_probe.exe"), "executable_path names this program");
  check(tavrin::win32::describe_error(1409).ends_with(" (1409)"), "an error text ends with its code");
}

}  // namespace

int main() {
  Win32Platform platform;
  clipboard_snapshot(platform);
  registry(platform);
  process(platform);
  std::fflush(stdout);
  return failures;
}

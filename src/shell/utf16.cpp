/*
 * Each conversion makes one pass over its input, leaving UTF-8 to the text helpers and doing the
 * surrogate arithmetic here.
 */
#include "shell/utf16.h"

#include <cstdint>

#include "text/unicode_text.h"

namespace tavrin::shell {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::u16string utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = 0;
    pos += text::decode_char(utf8, pos, &c);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, whose top bits 0x3D and low ten bits 0x200 give D83D DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
  std::string out;
  // Only a starting size: a single unit can take three bytes.
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      text::append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      // The low half is already used; revisiting it would add a stray U+FFFD.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      text::append_utf8(out, kReplacement);
    } else {
      text::append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace tavrin::shell

// Conversions between the program's UTF-8 strings and the UTF-16 units that
// Windows speaks. Decoding replaces every unpaired surrogate by U+FFFD, and
// encoding replaces every ill-formed UTF-8 byte by U+FFFD; neither fails.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::shell {

[[nodiscard]] std::u16string utf8_to_utf16(std::string_view utf8);
[[nodiscard]] std::string utf16_to_utf8(std::u16string_view utf16);

}  // namespace tavrin::shell

// Unicode text services on ICU: the lower-case form of a text with a map back
// to the original, the upper-case form of one character, the White_Space
// property, and UTF-8 helpers. Everything is UTF-8 in and out; nothing here
// throws or keeps state. Input is assumed to be valid UTF-8 (callers check at
// the edges of the program); an ill-formed byte is treated as one character
// that maps to itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::text {

// The lower-case form of a text under the full Unicode default mapping
// (one character may become several, Final_Sigma applies), with, for every
// byte position i of `text` (0..text.size()), `origin[i]`: the byte offset in
// the original of the start of the original character whose mapping
// produced byte i. `origin[text.size()]` is the original's size. Offsets in
// `origin` always fall on character boundaries of the original.
struct LowerCaseForm {
  std::string text;
  std::vector<std::size_t> origin;
};

// Example: lower_case_form("İx").text == "i\u0307x", origin == {0,0,0,2,3}
// ("İ" is 2 bytes, its lower-case form "i" + U+0307 is 3).
[[nodiscard]] LowerCaseForm lower_case_form(std::string_view text);

// Just the lower-case form of a text, without the map.
[[nodiscard]] std::string to_lower(std::string_view text);

// The upper-case form (full mapping, no title case) of the character that
// starts at byte `pos` of `text`; `*length` receives that character's byte
// length. Example: upper_case_char("ßa", 0, &n) == "SS", n == 2.
[[nodiscard]] std::string upper_case_char(std::string_view text, std::size_t pos, std::size_t* length);

// True for the characters with the Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t c);

// Decodes the character starting at byte `pos` (pos < text.size()) and
// returns its byte length (1 for an ill-formed byte, whose value is then
// U+FFFD).
std::size_t decode_char(std::string_view text, std::size_t pos, char32_t* c);

// The first character start at or after byte `pos` (pos <= text.size()):
// `pos` itself unless it falls on a UTF-8 continuation byte.
[[nodiscard]] std::size_t char_start_from(std::string_view text, std::size_t pos);

// The start of the character just before byte `pos`; 0 when pos is 0.
[[nodiscard]] std::size_t char_start_before(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of `c` (a scalar value, not a surrogate) to `out`.
void append_utf8(std::string& out, char32_t c);

// True when `text` is well-formed UTF-8; otherwise `*bad_offset` (when not
// null) receives the offset of the first byte that is not.
[[nodiscard]] bool is_valid_utf8(std::string_view text, std::size_t* bad_offset = nullptr);

}  // namespace tavrin::text

#include "text/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::text {
namespace {

struct LowerRow {
  const char* name;
  std::string input;
  std::string lower;
  std::vector<std::size_t> origin;
};

void PrintTo(const LowerRow& row, std::ostream* os) { *os << row.name; }

class LowerCaseFormTest : public ::testing::TestWithParam<LowerRow> {};

TEST_P(LowerCaseFormTest, MapsEveryByteBackToTheStartOfItsCharacter) {
  const LowerRow& row = GetParam();
  const LowerCaseForm form = lower_case_form(row.input);
  EXPECT_EQ(form.text, row.lower);
  EXPECT_EQ(form.origin, row.origin);
  EXPECT_EQ(to_lower(row.input), row.lower);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LowerCaseFormTest,
    ::testing::Values(
        LowerRow{"empty", "", "", {0}},
        LowerRow{"ascii", "AbC", "abc", {0, 1, 2, 3}},
        // U+0130 grows from two bytes to three ("i" and U+0307).
        LowerRow{"dotted_capital_i", "\xC4\xB0x", "i\xCC\x87x", {0, 0, 0, 2, 3}},
        // Unchanged multi-byte characters are mapped byte by byte to their start.
        LowerRow{"unchanged_multibyte", "\xC3\xA9Z", "\xC3\xA9z", {0, 0, 2, 3}},
        // Final sigma at the end of a word, ordinary sigma elsewhere.
        LowerRow{"final_sigma", "\xCE\xA3\xCE\xA3 \xCE\xA3", "\xCF\x83\xCF\x82 \xCF\x83",
                 {0, 0, 2, 2, 4, 5, 5, 7}},
        // Capital sharp s lower-cases to sharp s (three bytes to two).
        LowerRow{"capital_sharp_s", "\xE1\xBA\x9E", "\xC3\x9F", {0, 0, 3}},
        // An ill-formed byte is one character that maps to itself.
        LowerRow{"ill_formed", "A\xFF" "B\xE2\x82", "a\xFF" "b\xE2\x82", {0, 1, 2, 3, 4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpperCaseChar, UsesTheFullMappingOfOneCharacter) {
  struct Row {
    std::string text;
    std::size_t pos;
    std::string upper;
    std::size_t length;
  };
  const std::vector<Row> rows = {
      {"a", 0, "A", 1},
      {"xa", 1, "A", 1},
      {"\xC3\x9F" "a", 0, "SS", 2},                // ß
      {"\xC5\x89", 0, "\xCA\xBC" "N", 2},          // ŉ becomes two characters
      {"\xC7\x86", 0, "\xC7\x84", 2},              // dž: upper case, not title case
      {"\xF0\x90\x90\xA8", 0, "\xF0\x90\x90\x80", 4},  // Deseret, outside the BMP
      {"1", 0, "1", 1},
      {"\xFF" "a", 0, "\xFF", 1},                  // ill-formed byte stays itself
  };
  for (const Row& row : rows) {
    std::size_t length = 99;
    EXPECT_EQ(upper_case_char(row.text, row.pos, &length), row.upper) << row.text;
    EXPECT_EQ(length, row.length) << row.text;
  }
}

TEST(IsWhiteSpace, FollowsTheWhiteSpaceProperty) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029,
                     0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x08, 0x1C, 0x41, 0x180E, 0x200B, 0x2060, 0xFEFF}) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Utf8, DecodesAndValidates) {
  struct Row {
    std::string text;
    bool valid;
    std::size_t bad_offset;
  };
  const std::vector<Row> rows = {
      {"", true, 0},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, 0},
      {"ab\xC0\x80", false, 2},          // overlong
      {"a\xED\xA0\x80", false, 1},       // surrogate
      {"\xF4\x90\x80\x80", false, 0},    // above U+10FFFF
      {"abc\xE2\x82", false, 3},         // truncated at the end
      {"a\x80", false, 1},               // stray continuation byte
      {"\xEF\xBF\xBD", true, 0},         // U+FFFD itself is fine
  };
  for (const Row& row : rows) {
    std::size_t bad = 12345;
    EXPECT_EQ(is_valid_utf8(row.text, &bad), row.valid) << testing::PrintToString(row.text);
    if (!row.valid) {
      EXPECT_EQ(bad, row.bad_offset) << testing::PrintToString(row.text);
    }
  }

  char32_t c = 0;
  EXPECT_EQ(decode_char("\xF0\x9F\x98\x80", 0, &c), 4u);
  EXPECT_EQ(c, U'\U0001F600');
  EXPECT_EQ(decode_char("x\xE2\x82", 1, &c), 1u);
  EXPECT_EQ(c, 0xFFFDu);
  EXPECT_EQ(decode_char("\xC3\xA9", 0, &c), 2u);
  EXPECT_EQ(c, 0xE9u);
}

}  // namespace
}  // namespace tavrin::text

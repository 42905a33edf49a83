// UTF-8 <-> UTF-16 conversion: pairs, unpaired surrogates and ill-formed
// UTF-8 become U+FFFD, never a crash or a dropped character.
#include "shell/utf16.h"

#include <gtest/gtest.h>

namespace tavrin::shell {
namespace {

TEST(Utf16, RoundTrips) {
  for (const char* text : {"", "plain", "caf\u00e9 \u2014 \u2713", "\U0001F600 emoji", "nul\0inside"}) {
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
  }
  EXPECT_EQ(utf8_to_utf16("\U0001F600"), (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
}

TEST(Utf16, UnpairedSurrogatesDecodeAsReplacement) {
  struct Row {
    std::u16string in;
    std::string out;
  };
  const Row rows[] = {
      {{u'a', char16_t(0xD800), u'b'}, "a\uFFFDb"},
      {{char16_t(0xDC00), char16_t(0xD800)}, "\uFFFD\uFFFD"},
      {{u'x', char16_t(0xDBFF)}, "x\uFFFD"},
  };
  for (const Row& row : rows) EXPECT_EQ(utf16_to_utf8(row.in), row.out);
}

TEST(Utf16, IllFormedUtf8EncodesAsReplacement) {
  EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(utf8_to_utf16("\xC3"), u"\uFFFD");                  // cut short
  EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");        // overlong
  EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
}

}  // namespace
}  // namespace tavrin::shell

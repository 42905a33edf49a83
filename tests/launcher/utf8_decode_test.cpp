/*
 * Checks that decode_utf8_lossy keeps well-formed UTF-8 unchanged and puts U+FFFD in place of
 * ill-formed bytes. Each row pairs input bytes with the exact expected output.
 */
#include "utf8_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::launcher {
namespace {

// A plain pointer, so a concatenation below has to begin with a std::string.
constexpr const char* R = "\xEF\xBF\xBD";  // U+FFFD

struct Row {
  const char* name;
  std::string bytes;
  std::string decoded;
};

// The number of replacements depends on how far a sequence was still possible. E2 82 could have
// become a character, so both bytes give one; E0 80 is already impossible at its second byte, so
// E0 80 80 gives three.
const Row kRows[] = {
    {"Ascii", "tavrin.exe 1234 Console", "tavrin.exe 1234 Console"},
    {"ValidMultibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"LoneContinuation", "a\x80z", std::string("a") + R + "z"},
    {"InvalidLeadBytes", "\xC0\xC1\xF5\xFF", std::string(R) + R + R + R},
    // A truncated sequence is one replacement and does not eat the ASCII
    // byte after it.
    {"TruncatedBeforeAscii", "\xE2\x82tavrin.exe", std::string(R) + "tavrin.exe"},
    {"LeadAtEnd", "ok\xF0\x9F", std::string("ok") + R},
    {"OverlongThreeByte", "\xE0\x80\x80", std::string(R) + R + R},
    {"Surrogate", "\xED\xA0\x80", std::string(R) + R + R},
    {"AboveMaxCodePoint", "\xF4\x90\x80\x80", std::string(R) + R + R + R},
    {"CodePage850Bytes", "Abbild\x81" "tavrin.exe", std::string("Abbild") + R + "tavrin.exe"},
};

class DecodeUtf8Lossy : public testing::TestWithParam<Row> {};

TEST_P(DecodeUtf8Lossy, ReplacesMaximalIllFormedSubparts) {
  EXPECT_EQ(decode_utf8_lossy(GetParam().bytes), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Rows, DecodeUtf8Lossy, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::launcher

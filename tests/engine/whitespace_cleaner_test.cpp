#include "engine/whitespace_cleaner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace tavrin {
namespace {

// Which steps are switched on, as a compact code in each row.
enum Steps : unsigned { kTrail = 1, kSpaces = 2, kNewlines = 4, kEnds = 8, kAll = 15 };

WhitespaceCleanerConfig section(unsigned steps, std::uint64_t max_newlines = 2) {
  WhitespaceCleanerConfig s;
  s.remove_trailing_spaces_per_line = (steps & kTrail) != 0;
  s.collapse_multiple_spaces = (steps & kSpaces) != 0;
  s.collapse_multiple_newlines = (steps & kNewlines) != 0;
  s.strip_leading_trailing = (steps & kEnds) != 0;
  s.max_consecutive_newlines = max_newlines;
  return s;
}

struct Row {
  std::string_view name;
  unsigned steps;
  std::uint64_t max_newlines;
  std::string_view in;
  std::string_view out;
};

constexpr std::uint64_t kMaxField = std::numeric_limits<std::uint64_t>::max();

const Row kRows[] = {
    // The two worked examples.
    {"AllStepsExample", kAll, 2, "  Hi  there \r\n\r\n\r\n\r\nBye\t \r\n", "Hi there\n\nBye"},
    {"NewlineLoopExample", kNewlines, 2, "a\n\n\n\n\nb", "a\n\nb"},

    {"AllOffIsIdentity", 0, 0, "  a  \r\n\n\n\t b \u00a0", "  a  \r\n\n\n\t b \u00a0"},
    {"EmptyAll", kAll, 0, "", ""},
    {"EmptyTrail", kTrail, 2, "", ""},
    {"OnlyWhiteSpaceStripped", kAll, 2, " \n\t\u3000\n", ""},
    {"OnlyWhiteSpaceLines", kTrail, 2, " \n \n", "\n"},

    // Step 1: lines, their ends, CR and the final newline.
    {"TrailFinalNewlineGoes", kTrail, 2, "a\n", "a"},
    {"TrailKeepsInnerEmptyLines", kTrail, 2, "a\n\n\n", "a\n\n"},
    {"TrailKeepsLeadingEmptyLines", kTrail, 2, "\n\n\nabc", "\n\n\nabc"},
    {"TrailWhiteSpaceAfterLastNewline", kTrail, 2, "a\n  ", "a\n"},
    {"TrailCrLfToLf", kTrail, 2, "a\r\nb\r\n", "a\nb"},
    {"TrailLoneCrAtEnd", kTrail, 2, "a\r", "a"},
    {"TrailCrInsideLineStays", kTrail, 2, "a\rb\n", "a\rb"},
    {"TrailLeadingWhiteSpaceStays", kTrail, 2, "  a \n\tb\t", "  a\n\tb"},
    // Every White_Space character counts at a line's end, multi-byte ones too.
    {"TrailUnicodeWhiteSpace", kTrail, 2,
     "a\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\v\f\nb", "a\nb"},
    // Characters that look blank but are not White_Space stay.
    {"TrailNotWhiteSpace", kTrail, 2, "a\u200b\nb\ufeff", "a\u200b\nb\ufeff"},
    {"TrailAccentedContentKept", kTrail, 2, "café \ncafé\u00a0", "café\ncafé"},

    // Step 2: spaces only.
    {"SpacesCollapse", kSpaces, 2, "a   b  c d", "a b c d"},
    {"SpacesOthersUntouched", kSpaces, 2, "a \t b\t\tc \u00a0d", "a \t b\t\tc \u00a0d"},
    {"SpacesAtEnds", kSpaces, 2, "   a   ", " a "},
    {"SpacesThenEndsKeepOneBeforeNewline", kSpaces | kEnds, 2, "a  \nb", "a \nb"},

    // Step 3: runs of newlines.
    {"NewlinesCrBreaksRun", kNewlines, 2, "a\r\n\r\n\r\nb", "a\r\n\r\n\r\nb"},
    {"NewlinesSpaceBreaksRun", kNewlines, 1, "a\n \n\nb", "a\n \nb"},
    {"NewlinesZeroJoinsWords", kNewlines, 0, "a\nb\n\nc", "abc"},
    {"NewlinesOne", kNewlines, 1, "a\n\n\nb\nc\n\n", "a\nb\nc\n"},
    {"NewlinesShortRunsUntouched", kNewlines, 3, "a\n\nb\n\n\nc\n\n\n\n\n\n\nd", "a\n\nb\n\n\nc\n\n\nd"},
    {"NewlinesLargeN", kNewlines, 1000, "a\n\n\n\n\nb", "a\n\n\n\n\nb"},
    {"NewlinesLargestN", kNewlines, kMaxField, "\n\n\na\n\n\n\n\n\nb\n", "\n\n\na\n\n\n\n\n\nb\n"},
    {"NewlinesLargestNMinusOne", kNewlines, kMaxField - 1, "a\n\n\n\nb", "a\n\n\n\nb"},

    // Step 4: both ends, any White_Space.
    {"EndsStripped", kEnds, 2, "\u3000\t a b \u2029\n", "a b"},
    {"EndsInnerKept", kEnds, 2, " a \n\n b ", "a \n\n b"},

    // The fixed order: step 1 runs before step 3, so CR LF runs collapse.
    {"OrderTrailBeforeNewlines", kTrail | kNewlines, 1, "a\r\n\r\n\r\nb", "a\nb"},
    {"OrderTrailBeforeSpaces", kTrail | kSpaces, 2, "a  \nb   c  ", "a\nb c"},
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class WhitespaceCleaner : public testing::TestWithParam<Row> {};

TEST_P(WhitespaceCleaner, Cleans) {
  const Row& row = GetParam();
  EXPECT_EQ(whitespace_cleaner::run(row.in, section(row.steps, row.max_newlines)), row.out);
}

INSTANTIATE_TEST_SUITE_P(Rows, WhitespaceCleaner, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The newline step as written: replace every occurrence of N + 1 newlines
// by N, left to right, until none is left.
std::string newline_loop(std::string text, std::uint64_t n) {
  const std::string search(n + 1, '\n');
  const std::string replacement(n, '\n');
  while (text.find(search) != std::string::npos) {
    std::string next;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(search, pos)) != std::string::npos; pos = hit + search.size()) {
      next.append(text, pos, hit - pos);
      next += replacement;
    }
    next.append(text, pos);
    text = std::move(next);
  }
  return text;
}

// Every text of up to 12 characters over {a, \n} against the loop, for
// several N: the single scan must give the loop's result exactly.
TEST(WhitespaceCleanerNewlines, SameAsReplacementLoop) {
  for (std::uint64_t n = 0; n <= 5; ++n) {
    for (unsigned length = 0; length <= 12; ++length) {
      for (unsigned bits = 0; bits < (1u << length); ++bits) {
        std::string text;
        for (unsigned i = 0; i < length; ++i) text += (bits >> i) & 1 ? '\n' : 'a';
        ASSERT_EQ(whitespace_cleaner::run(text, section(kNewlines, n)), newline_loop(text, n))
            << "N=" << n << " bits=" << bits << " length=" << length;
      }
    }
  }
}

// A long run with the largest N: nothing changes and nothing of the size of
// N is allocated (that would abort under the sanitizers or throw).
TEST(WhitespaceCleanerNewlines, LargestValueOnLongRun) {
  const std::string text = "x" + std::string(100000, '\n') + "y";
  EXPECT_EQ(whitespace_cleaner::run(text, section(kAll, kMaxField)), text);
}

// Ill-formed bytes are content, not white space: they are never removed.
TEST(WhitespaceCleanerBytes, IllFormedBytesKept) {
  const std::string text = std::string(" a\xff \n\xc3 ", 7);
  EXPECT_EQ(whitespace_cleaner::run(text, section(kAll)), std::string("a\xff\n\xc3", 4));
}

}  // namespace
}  // namespace tavrin

/*
 * Checks a stage that cuts text into sentences at a full stop plus space, drops those holding a
 * signal word unless a rescue expression matches, and joins the rest again. Each table row runs as
 * its own test, its two lists filling a config section. A last test changes a third list between
 * runs and expects the same output each time.
 */
#include "engine/context_stripper.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {
namespace {

struct Row {
  std::string_view name;
  // Plain substrings sought in the lower-cased sentence, so "my" also marks "The economy is slow".
  // An empty entry is found in every sentence.
  std::vector<std::string> signals;
  std::vector<std::string> keep;
  std::string_view in;
  // The separator returns only between kept sentences: "Fix this. My name is Ana." loses its
  // second sentence and, with it, the stop after "this".
  std::string_view out;
};

const Row kRows[] = {
    {"WorkedExample",
     {"my name", "i work"},
     {"error"},
     "My name is Ana. I work at a bank. Fix the error in my script. Thanks.",
     "Fix the error in my script. Thanks."},

    // Splitting and joining.
    {"NoSeparatorWholeTextDropped", {"my name"}, {}, "My name is Ana.", ""},
    {"NothingMarkedUnchanged", {"my name"}, {}, "One.  Two. Three.\nFour!  Five? Six", "One.  Two. Three.\nFour!  Five? Six"},
    {"OnlyDotSpaceSeparates", {"bank"}, {}, "Hi.\nI work at a bank! Yes? Fine. Ok", "Ok"},
    {"AbbreviationSplits", {"this"}, {}, "e.g. this works", "e.g"},
    {"DoubleSpaceKeepsSecondSpace", {"one"}, {}, "One.  Two", " Two"},
    {"EmptyLastSentence", {"b"}, {}, "A. B. ", "A. "},
    {"EmptySentencesKept", {"x"}, {}, "A. . B. x. ", "A. . B. "},
    {"LastDroppedLosesFullStop", {"my name"}, {}, "Fix this. My name is Ana.", "Fix this"},
    {"FirstDroppedNoCapital", {"my name"}, {}, "My name is Ana. please fix it.", "please fix it."},

    // The signal test: lower-case forms on both sides, no word boundaries.
    {"NoWordBoundaries", {"my"}, {}, "The economy is slow. Fine", "Fine"},
    {"CaseOnBothSides", {"I Work"}, {}, "i WORK here. Go", "Go"},
    {"NonAsciiCase", {"ÉTÉ"}, {}, "Cet été. Ok", "Ok"},
    {"EmptySignalMarksAll", {""}, {}, "A. B", ""},
    {"EmptySignalWithEmptyRescueKeepsAll", {""}, {""}, "A. B", "A. B"},
    {"NoSignalsUnchanged", {}, {"x"}, "My name is Ana. B", "My name is Ana. B"},

    // Rescue expressions, lower-cased whole before compiling.
    {"RescueSeesLowerCase", {"fatal"}, {"error"}, "Fatal ERROR here. Fatal crash", "Fatal ERROR here"},
    {"RescueUpperEscapeActsLower", {"i am"}, {"\\D+"}, "I am 42. I am old", "I am 42"},
    {"RescueUpperSpaceEscape", {"i am"}, {"am\\S"}, "I am here. I amok", "I am here"},
    {"RescueBadEntryPassedOver", {"my"}, {"[unclosed", "keep"}, "My keep. My drop. Ok", "My keep. Ok"},
    {"RescueLookAroundPassedOver", {"my"}, {"(?=my)"}, "My drop. Ok", "Ok"},
    {"RescueRegexSyntax", {"i work"}, {"\\bbug\\b|\\d{3}"}, "I work on bug 1. I work on debug. I work 404", "I work on bug 1. I work 404"},
    {"EmptyRescueKeepsAll", {"my"}, {""}, "My name. My job", "My name. My job"},

    // Signal words are plain text, not patterns.
    {"SignalIsPlainText", {"a.b"}, {}, "axb here. a.b there", "axb here"},
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ContextStripper : public testing::TestWithParam<Row> {};

TEST_P(ContextStripper, Strips) {
  const Row& row = GetParam();
  ContextStripperConfig section;
  section.context_signal_words = row.signals;
  section.keep_if_contains = row.keep;
  EXPECT_EQ(context_stripper::run(row.in, section), row.out);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ContextStripper, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContextStripperFields, PersonalContextPatternsNotConsulted) {
  ContextStripperConfig section;
  section.context_signal_words = {"my name"};
  const std::string in = "My name is Ana. Fix it. Born in 1990";
  const std::string expected = context_stripper::run(in, section);
  // Lower-cased, the first list would match the "Born in 1990" sentence and the second any text;
  // the third pairs an ill-formed expression with a match-all one.
  for (const StringList& patterns : {StringList{"born in \\d+"}, StringList{""}, StringList{"[bad", ".*"}}) {
    section.personal_context_patterns = patterns;
    EXPECT_EQ(context_stripper::run(in, section), expected);
  }
  // Pins the baseline to a literal, since the loop alone would also pass if every run gave the
  // same wrong text.
  EXPECT_EQ(expected, "Fix it. Born in 1990");
}

}  // namespace
}  // namespace tavrin

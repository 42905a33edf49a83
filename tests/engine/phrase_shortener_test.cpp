#include "engine/phrase_shortener.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/replace_ignoring_case.h"
#include "text/unicode_text.h"

namespace tavrin {
namespace {

struct Row {
  std::string_view name;
  PairList replacements;
  std::string_view in;
  std::string_view out;
};

const Row kRows[] = {
    {"AnyCaseInTextReplacementKeepsItsCase", {{"in order to", "to"}}, "In order to fix it", "to fix it"},
    {"PhraseComparedLowerCased", {{"IN ORDER TO", "to"}}, "in order to fix it", "to fix it"},
    {"NoWordBoundaries", {{"ok", "fine"}}, "book", "bofine"},
    {"ChainInListOrder", {{"a lot of", "many"}, {"many", "several"}}, "a lot of bugs", "several bugs"},
    {"ChainReversedOrder", {{"many", "several"}, {"a lot of", "many"}}, "a lot of bugs", "many bugs"},
    {"ReplacementContainingPhraseDoesNotLoop", {{"a", "aa"}}, "a", "aa"},
    {"NoOverlapLeftToRight", {{"aa", "b"}}, "aaa", "ba"},
    {"EmptyReplacementDeletesLeavesSpaces", {{"basically", ""}}, "it is basically done", "it is  done"},
    {"EmptyPhraseChangesNothing", {{"", "x"}}, "text", "text"},
    {"EmptyList", {}, "In order to", "In order to"},
    {"EmptyText", {{"a", "b"}}, "", ""},
    {"SamePhraseTwiceIsTwoSteps", {{"a", "ab"}, {"a", "ab"}}, "a", "abb"},
    {"NothingIsAPattern", {{"a.c", "x"}, {"$1", "y"}}, "abc a.c $1", "abc x y"},
    {"ReplacementInsertedAsWritten", {{"x", "$0\\1"}}, "x", "$0\\1"},
    {"NonAsciiAnyCase", {{"größe", "size"}}, "GRÖSSE Größe GRÖßE", "GRÖSSE size size"},
    {"DottedCapitalIBeforeMatch", {{"abc", "x"}}, "\u0130 ABC \u0130abc", "\u0130 x \u0130x"},
    {"DottedCapitalIInsideMatch", {{"\u0130y\u0130", "good"}}, "çok \u0130Y\u0130 ve iyi", "çok good ve iyi"},
    {"FinalSigmaInPhrase", {{"ΟΔΟΣ", "road"}}, "ΟΔΟΣ, οδος", "road, road"},
};

class PhraseShortener : public testing::TestWithParam<Row> {};

TEST_P(PhraseShortener, Rewrites) {
  const Row& row = GetParam();
  PhraseShortenerConfig section;
  section.replacements = row.replacements;
  EXPECT_EQ(phrase_shortener::run(row.in, section), row.out) << "input: " << row.in;
}

INSTANTIATE_TEST_SUITE_P(Rows, PhraseShortener, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The stage skips pairs whose phrase is absent from its kept lower-case form
// and reuses that form between pairs. Whatever it skips or reuses, its output
// must be the plain fold of replace_ignoring_case over the pairs, also where
// the lower-case form of the whole text and that of the text after an
// occurrence differ (final sigma, U+0130, the Kelvin sign) and on texts that
// defeat a naive substring search.
TEST(PhraseShortenerEquivalence, SameAsReplaceIgnoringCaseInSequence) {
  const std::string_view texts[] = {
      "",
      "In order to fix it, in order to test it",
      "ΟΔΟΣ ΟΔΟΣΑ Σ ΣΑ οδος",
      "\u0130\u0130 i\u0307 \u0130x İyi \u212Aelvin kk",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab aaab",
      "STRAßE strasse Straße",
  };
  const PairList pairs = {
      {"in order to", "to"}, {"Σ", "s"},      {"ΟΔΟΣ", "road"}, {"οσα", ""},    {"i", "I"},
      {"\u0130", "I"},       {"k", "K"},      {"aaab", "b"},    {"aab", "bb"},  {"ß", "ss"},
      {"ss", "ß"},           {"to", "to to"}, {"road", "Σ"},    {"ς", "final"}, {"a", ""},
  };
  for (std::string_view in : texts) {
    std::string expected(in);
    for (const auto& [phrase, replacement] : pairs) {
      expected = text::replace_ignoring_case(expected, phrase, replacement);
    }
    PhraseShortenerConfig section;
    section.replacements = pairs;
    const std::string out = phrase_shortener::run(in, section);
    EXPECT_EQ(out, expected) << "input: " << in;
    EXPECT_TRUE(text::is_valid_utf8(out)) << "input: " << in;
  }
}

}  // namespace
}  // namespace tavrin

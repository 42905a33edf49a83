#include "engine/phrase_shortener.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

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
  const std::string texts[] = {
      "",
      "In order to fix it, in order to test it",
      "ΟΔΟΣ ΟΔΟΣΑ Σ ΣΑ οδος",
      "\u0130\u0130 i\u0307 \u0130x İyi \u212Aelvin kk",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab aaab",
      "STRAßE strasse Straße",
      // Long runs that defeat a search testing only a phrase's first and
      // last byte: every position is a candidate.
      std::string(20000, 'a') + "b" + std::string(40, 'a') + "ab" + std::string(5000, 'a'),
  };
  const PairList pairs = {
      {std::string(20, 'a') + "b" + std::string(19, 'a'), "X"},
      {"in order to", "to"}, {"Σ", "s"},      {"ΟΔΟΣ", "road"}, {"οσα", ""},    {"i", "I"},
      {"\u0130", "I"},       {"k", "K"},      {"aaab", "b"},    {"aab", "bb"},  {"ß", "ss"},
      {"ss", "ß"},           {"to", "to to"}, {"road", "Σ"},    {"ς", "final"},
      {"a", ""},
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


// The same comparison on generated texts: long enough for the stage's
// filter of text pieces to come into play, short ones too, some
// texts whose lower-case form lines up byte for byte with them (the stage's
// quick path) and some that hold U+0130, the Kelvin sign or capital sigma
// (its general path), with phrases and replacements drawn from all of them,
// and longer phrases cut out of the text itself, so that the search meets
// many places where a few of a phrase's bytes are in place and the rest not.
std::string random_text(std::mt19937& rng, const std::vector<std::string_view>& alphabet, std::size_t pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < pieces; ++i) out.append(alphabet[pick(rng)]);
  return out;
}

TEST(PhraseShortenerEquivalence, GeneratedTextsSameAsReplaceIgnoringCase) {
  const std::vector<std::string_view> plain = {"a", "b", "A", "B", " ", ",", "é", "É", "ß", "σ", "ς", "x", "\n", "ab", "AB"};
  std::vector<std::string_view> tricky = plain;
  tricky.insert(tricky.end(), {"\u0130", "i", "\u0307", "\u212A", "k", "\u1E9E", "SS", "Σ", "\u2126", "ω"});
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<std::size_t> phrase_length(1, 4);
  for (int round = 0; round < 120; ++round) {
    const bool long_text = round % 3 != 0;
    const auto& text_alphabet = round % 2 == 0 ? plain : tricky;
    const std::string in = random_text(rng, text_alphabet, long_text ? 3000 : 12);
    PhraseShortenerConfig section;
    for (int i = 0; i < 25; ++i) {
      // Mostly phrases drawn from the text's own alphabet, so that they occur.
      const auto& phrase_alphabet = i % 5 == 4 ? tricky : text_alphabet;
      std::string phrase = random_text(rng, phrase_alphabet, phrase_length(rng));
      if (i % 5 == 3 && in.size() > 40) {
        std::size_t begin = std::uniform_int_distribution<std::size_t>(0, in.size() - 40)(rng);
        std::size_t end = begin + std::uniform_int_distribution<std::size_t>(2, 30)(rng);
        while (begin > 0 && (static_cast<unsigned char>(in[begin]) & 0xC0) == 0x80) --begin;
        while (end < in.size() && (static_cast<unsigned char>(in[end]) & 0xC0) == 0x80) ++end;
        phrase = in.substr(begin, end - begin);
      }
      section.replacements.emplace_back(phrase,
                                        random_text(rng, i % 7 == 6 ? tricky : plain, phrase_length(rng) - 1));
    }
    std::string expected = in;
    for (const auto& [phrase, replacement] : section.replacements) {
      expected = text::replace_ignoring_case(expected, phrase, replacement);
    }
    const std::string out = phrase_shortener::run(in, section);
    ASSERT_EQ(out, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tavrin

#include "engine/filler_remover.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/unicode_text.h"

namespace tavrin {
namespace {

// ---------------------------------------------------------------------------
// strip_leading_phrase on its own

struct StripRow {
  std::string_view name;
  StringList phrases;
  std::string_view in;
  std::string_view out;
};

const StripRow kStripRows[] = {
    {"WholeTextGoes", {"hello"}, "Hello", ""},
    {"SeparatorsAfterWholeTextGo", {"hello"}, "Hello!!", ""},
    {"CaseIgnoredAndNextCapitalised", {"hi"}, "HI, there", "There"},
    {"LongestFirst", {"hi", "hi there"}, "Hi there! How are you", "How are you"},
    {"AtMostOnePhrase", {"hi", "hello"}, "Hi! Hello! Fix this.", "Hello! Fix this."},
    {"NoWordBoundary", {"so"}, "Sorry for the delay", "Rry for the delay"},
    {"AllSixSeparators", {"hi"}, "Hi\n !,.:\n x", "X"},
    {"SemicolonIsNoSeparator", {"hi"}, "Hi; there", "; there"},
    {"TabIsNoSeparator", {"hi"}, "Hi\tthere", "\tthere"},
    {"CarriageReturnIsNoSeparator", {"hi"}, "Hi\r\nthere", "\r\nthere"},
    {"QuestionMarkIsNoSeparator", {"hi"}, "Hi? there", "? there"},
    {"OnlyFirstCharacterChanges", {"hi"}, "hi, iPhone issue", "IPhone issue"},
    {"DigitHasNoUpperCase", {"hi"}, "hi, 3 bugs", "3 bugs"},
    {"SharpSUpperCasesToTwoLetters", {"hi"}, "hi, ßx", "SSx"},
    {"UpperCaseNotTitleCase", {"hi"}, "hi, \u01C6x", "\u01C4x"},
    {"MultiByteFirstCharacter", {"hi"}, "hi élan", "Élan"},
    {"OnlyStartOfWholeText", {"hi"}, "Well. Hi there", "Well. Hi there"},
    {"OnlyStartNotStartOfLine", {"hi"}, "fix\nhi there", "fix\nhi there"},
    {"NoMatchChangesNothing", {"hi"}, ", hello", ", hello"},
    {"NoMatchNoCapital", {"hi"}, "hello", "hello"},
    {"EmptyListChangesNothing", {}, ", hello", ", hello"},
    {"EmptyText", {"hi"}, "", ""},
    {"EmptyPhraseActsLast", {"", "hi"}, "hi, x", "X"},
    {"EmptyPhraseTrimsAndCapitalises", {"", "hi"}, ", x", "X"},
    {"EmptyPhraseOnEmptyText", {""}, "", ""},
    {"PhraseIsPlainText", {"h.*"}, "hi there", "hi there"},
    {"PhrasePunctuationLiteral", {"h.*"}, "H.*, x", "X"},
    // Length is counted in bytes as written: the Kelvin sign (three bytes)
    // lower-cases to the one-byte "k", yet sorts with three-byte phrases,
    // and among equals the list order decides.
    {"EqualByteLengthKeepsListOrder", {"\u212A", "kab"}, "kab, c", "Ab, c"},
    {"EqualByteLengthListOrderReversed", {"kab", "\u212A"}, "kab, c", "C"},
    {"ByteLengthAsWrittenNotLowerCased", {"kkab", "\u212A\u212A"}, "kkab x", "Ab x"},
    // The span cut is measured on the text, not on the phrase.
    {"ShorterLowerCaseInText", {"k"}, "\u212Aelvin", "Elvin"},
    {"LongerLowerCaseInText", {"iyi"}, "\u0130Y\u0130 gün", "\u0130Y\u0130 gün"},
    {"DottedCapitalIBothSides", {"\u0130y\u0130"}, "\u0130Y\u0130, gün", "Gün"},
    {"DottedCapitalIBeforeRest", {"\u0130"}, "\u0130\u0130x", "\u0130x"},
    {"FinalSigmaBothSides", {"ΟΔΟΣ"}, "ΟΔΟΣ: x", "X"},
    {"FinalSigmaDecidedByWholeText", {"ΟΔΟΣ"}, "ΟΔΟΣΑ x", "ΟΔΟΣΑ x"},
    {"SharpSIsNotDoubleS", {"ß"}, "SS x", "SS x"},
    {"SharpSMatchesItself", {"straße"}, "STRAßE, x", "X"},
};

class StripLeadingPhrase : public testing::TestWithParam<StripRow> {};

TEST_P(StripLeadingPhrase, Strips) {
  const StripRow& row = GetParam();
  const std::string out = filler_remover::strip_leading_phrase(row.in, row.phrases);
  EXPECT_EQ(out, row.out) << "input: " << row.in;
}

INSTANTIATE_TEST_SUITE_P(Rows, StripLeadingPhrase, testing::ValuesIn(kStripRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A phrase whose lower-case form ends inside the expansion of one character
// (the "i" of the "i" + U+0307 that U+0130 becomes) must still cut whole
// characters: the result is valid UTF-8 and a suffix of the text's
// characters (after the capital of its first one).
TEST(StripLeadingPhraseSpan, NeverCutsACharacterInTwo) {
  const std::string_view texts[] = {"\u0130x", "\u0130\u0130, y", "i\u0307x", "\u212A\u212Ay"};
  const StringList phrase_lists[] = {{"i"}, {"i\u0307i"}, {"\u0130"}, {"k"}, {"kk"}, {"\u0130\u0130"}};
  for (std::string_view in : texts) {
    for (const StringList& phrases : phrase_lists) {
      const std::string out = filler_remover::strip_leading_phrase(in, phrases);
      ASSERT_TRUE(text::is_valid_utf8(out)) << in << " / " << phrases[0];
      if (out.empty()) continue;
      char32_t first = 0;
      const std::size_t first_length = text::decode_char(out, 0, &first);
      EXPECT_TRUE(in.ends_with(std::string_view(out).substr(first_length))) << in << " / " << phrases[0];
    }
  }
}

// ---------------------------------------------------------------------------
// The whole stage

FillerRemoverConfig worked_example_section() {
  FillerRemoverConfig s;
  s.greeting_phrases = {"hi", "hi there"};
  s.filler_openers = {"so"};
  s.affirmation_phrases = {"sure"};
  s.meta_commentary = {"i was wondering if"};
  s.politeness_wrappers = {"please "};
  s.aggression_softeners = {"just"};
  return s;
}

TEST(FillerRemover, WorkedExample) {
  EXPECT_EQ(filler_remover::run("Hi there, so I was wondering if you could please just fix this.",
                                worked_example_section()),
            "You could  fix this.");
}

TEST(FillerRemover, AddresseeSwitchChangesNothing) {
  FillerRemoverConfig on = worked_example_section();
  FillerRemoverConfig off = on;
  on.strip_greeting_addressee = true;
  off.strip_greeting_addressee = false;
  const std::string_view in = "Hi there John, so please just fix this.";
  EXPECT_EQ(filler_remover::run(in, on), filler_remover::run(in, off));
}

struct StageRow {
  std::string_view name;
  FillerRemoverConfig section;
  std::string_view in;
  std::string_view out;
};

FillerRemoverConfig greeting_and_affirmation() {
  FillerRemoverConfig s;
  s.greeting_phrases = {"hi"};
  s.affirmation_phrases = {"sure"};
  return s;
}

FillerRemoverConfig meta(StringList phrases) {
  FillerRemoverConfig s;
  s.meta_commentary = std::move(phrases);
  return s;
}

FillerRemoverConfig wrappers(StringList phrases) {
  FillerRemoverConfig s;
  s.politeness_wrappers = std::move(phrases);
  return s;
}

FillerRemoverConfig softeners(StringList phrases) {
  FillerRemoverConfig s;
  s.aggression_softeners = std::move(phrases);
  return s;
}

// Each removal list acts on the result of the one before: wrappers, then
// meta-commentary, then softeners.
FillerRemoverConfig chained_removals() {
  FillerRemoverConfig s;
  s.politeness_wrappers = {"b"};
  s.meta_commentary = {"ac"};
  s.aggression_softeners = {"xy"};
  return s;
}

const StageRow kStageRows[] = {
    {"GreetingsBeforeAffirmations", greeting_and_affirmation(), "Sure! Hi, fix this.", "Hi, fix this."},
    {"GreetingThenAffirmation", greeting_and_affirmation(), "Hi! Sure, fix this.", "Fix this."},
    {"MetaCommentaryActsTwice", meta({"i was wondering if"}),
     "I was wondering if you know, i was wondering if", "You know, "},
    {"MetaCommentaryLaterKeepsSeparators", meta({"i was wondering if"}), "Well, I was wondering if: x",
     "Well, : x"},
    {"SoftenerInsideWord", softeners({"just"}), "please adjust it", "please ad it"},
    {"WrapperLeavesSpaces", wrappers({"please"}), "could you please help", "could you  help"},
    {"WrapperEverywhere", wrappers({"please "}), "Please fix, PLEASE now, pLeAsE ", "fix, now, "},
    {"RemovalListsInListOrderNotSorted", wrappers({"a", "ab"}), "abc", "bc"},
    {"RemovalListsChain", chained_removals(), "abcxby", ""},
    {"EmptyEntriesChangeNothing", wrappers({"", ""}), "text", "text"},
    {"EmptySectionChangesNothing", {}, ", hi there", ", hi there"},
    {"EmptyText", worked_example_section(), "", ""},
    {"NonAsciiRemoval", softeners({"ÇOK"}), "bu çok iyi", "bu  iyi"},
};

class FillerRemoverStage : public testing::TestWithParam<StageRow> {};

TEST_P(FillerRemoverStage, Rewrites) {
  const StageRow& row = GetParam();
  EXPECT_EQ(filler_remover::run(row.in, row.section), row.out) << "input: " << row.in;
}

INSTANTIATE_TEST_SUITE_P(Rows, FillerRemoverStage, testing::ValuesIn(kStageRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin

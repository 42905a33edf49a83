#include "engine/filler_remover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/replace_ignoring_case.h"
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
    // Input that is not UTF-8 (the stage is not where it is refused) passes
    // through: an ill-formed byte is a character of its own.
    {"IllFormedByteAfterPhrase", {"hi"}, "Hi, \xFFx", "\xFFx"},
    {"IllFormedByteInPhrase", {"h\xFF"}, "H\xFF, x", "X"},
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
    {"IllFormedBytesPassThrough", softeners({"just"}), "\xFFjust \xC3", "\xFF \xC3"},
};

class FillerRemoverStage : public testing::TestWithParam<StageRow> {};

TEST_P(FillerRemoverStage, Rewrites) {
  const StageRow& row = GetParam();
  EXPECT_EQ(filler_remover::run(row.in, row.section), row.out) << "input: " << row.in;
}

INSTANTIATE_TEST_SUITE_P(Rows, FillerRemoverStage, testing::ValuesIn(kStageRows),
                         [](const auto& info) { return std::string(info.param.name); });


// A capital that changes length ("ß" becomes "SS") makes new text at the
// start, and later steps must find it, also in a text long enough for the
// stage to filter phrases by the pieces of text it has seen.
TEST(FillerRemover, LaterStepsSeeTheNewCapital) {
  FillerRemoverConfig s;
  s.greeting_phrases = {"hi"};
  s.politeness_wrappers = {"ssxy"};
  for (const std::size_t padding : {std::size_t{0}, std::size_t{10000}}) {
    const std::string tail = " fix" + std::string(padding, '.');
    EXPECT_EQ(filler_remover::run("hi, ßxyz" + tail, s), "z" + tail) << padding;
  }
}

// ---------------------------------------------------------------------------
// The stage keeps the lower-case form of its text from one step to the next
// and patches it instead of recomputing it. Its output must equal the steps
// done one by one on fresh case mappings: a plain reading of the leading-phrase
// removal below, and replace_ignoring_case for the rest.

std::string reference_strip(std::string_view text, const StringList& phrases) {
  StringList sorted = phrases;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  const text::LowerCaseForm form = text::lower_case_form(text);
  for (const std::string& phrase : sorted) {
    const std::string p = text::to_lower(phrase);
    if (!form.text.starts_with(p)) continue;
    std::size_t cut = 0;
    if (!p.empty()) {
      const std::size_t last = form.origin[p.size() - 1];
      char32_t c = 0;
      cut = last + text::decode_char(text, last, &c);
    }
    while (cut < text.size() && std::string_view("\n !,.:").find(text[cut]) != std::string_view::npos) ++cut;
    if (cut == text.size()) return {};
    std::size_t first_length = 0;
    std::string out = text::upper_case_char(text, cut, &first_length);
    out.append(text.substr(cut + first_length));
    return out;
  }
  return std::string(text);
}

std::string reference_run(std::string_view in, const FillerRemoverConfig& s) {
  std::string t = reference_strip(in, s.greeting_phrases);
  t = reference_strip(t, s.filler_openers);
  t = reference_strip(t, s.affirmation_phrases);
  t = reference_strip(t, s.meta_commentary);
  for (const StringList* list : {&s.politeness_wrappers, &s.meta_commentary, &s.aggression_softeners}) {
    for (const std::string& phrase : *list) t = text::replace_ignoring_case(t, phrase, "");
  }
  return t;
}

std::string random_text(std::mt19937& rng, const std::vector<std::string_view>& alphabet, std::size_t pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < pieces; ++i) out.append(alphabet[pick(rng)]);
  return out;
}

TEST(FillerRemoverEquivalence, GeneratedTextsSameAsStepByStep) {
  const std::vector<std::string_view> plain = {"a", "b", "A", "B", " ", ",", "!", "é", "ß", "σ", "ς", "\n", "\t", "ab"};
  std::vector<std::string_view> tricky = plain;
  tricky.insert(tricky.end(), {"\u0130", "i", "\u0307", "\u212A", "k", "\u1E9E", "Σ", "\u2126", "\u01C6"});
  std::mt19937 rng(15122026);
  std::uniform_int_distribution<std::size_t> phrase_length(0, 3);
  for (int round = 0; round < 150; ++round) {
    const auto& alphabet = round % 2 == 0 ? plain : tricky;
    const std::size_t pieces = round % 3 == 0 ? 10 : 3000;
    FillerRemoverConfig s;
    for (StringList* list : {&s.greeting_phrases, &s.filler_openers, &s.affirmation_phrases, &s.meta_commentary,
                             &s.politeness_wrappers, &s.aggression_softeners}) {
      for (int i = 0; i < 6; ++i) list->push_back(random_text(rng, i == 5 ? tricky : alphabet, phrase_length(rng)));
    }
    // Start the text with leading phrases, so that the removal at the start
    // acts more often than chance would have it.
    std::string in = s.greeting_phrases[round % 6] + ", " + s.filler_openers[round % 5] + " " +
                     s.affirmation_phrases[round % 4] + s.meta_commentary[round % 3] + "!" +
                     random_text(rng, alphabet, pieces);
    ASSERT_EQ(filler_remover::run(in, s), reference_run(in, s)) << "round " << round << ": " << in.substr(0, 60);
  }
}

}  // namespace
}  // namespace tavrin

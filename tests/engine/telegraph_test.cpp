/*
 * Checks telegraph::run on a table of small sections, then the escaping helper and two config
 * switches by themselves. The stage rewrites the text step by step, each step taking the result of
 * the one before: one filler match per entry, markdown patterns, pronouns, articles, weak adverbs,
 * extended stopwords, and last a collapse of repeated spaces. Filler and markdown entries are
 * regular expressions, while entries of the word lists stand for themselves, which is why escaping
 * has a test of its own. Comparisons are exact, so leftover spaces are part of the expected
 * output.
 */
#include "engine/telegraph.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace tavrin {
namespace {

// A section with one list filled (or a few), built per row.
struct Lists {
  // The empty initializers let a row name just the lists it needs. Designated initializers must
  // follow declaration order, so moving a member here stops rows that use it from compiling.
  StringList fillers{}, markdown{}, pronouns{}, articles{}, adverbs{}, stopwords{};
  // Both switches start on, so a row that fills the pronoun or article list sees it take effect
  // without further setup.
  bool pronouns_on = true;
  bool articles_on = true;
};

TelegraphConfig section(const Lists& l) {
  TelegraphConfig s;
  s.filler_pronouns_at_start = l.fillers;
  s.markdown_patterns = l.markdown;
  s.pronouns_to_remove = l.pronouns;
  // Pronouns and articles each have a switch of their own. Adverbs and stopwords are copied
  // without one, and a row below turns both switches off to show that those two lists still run.
  s.pronoun_removal_enabled = l.pronouns_on;
  s.articles_to_remove = l.articles;
  s.article_removal_enabled = l.articles_on;
  s.weak_adverbs = l.adverbs;
  s.stopwords_extended = l.stopwords;
  return s;
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct Row {
  std::string_view name;
  Lists lists;
  std::string_view in;
  std::string_view out;
};

const Row kRows[] = {
    {"WorkedExample",
     {.fillers = {"^i think,? "},
      .markdown = {"\\*\\*(.+?)\\*\\*"},
      .pronouns = {"you"},
      .articles = {"the", "a"},
      .adverbs = {"really"},
      .stopwords = {"please"}},
     "I think, you should really fix the **login** form please.",
     " should fix login form ."},

    {"AllEmptyCollapsesSpaces", {}, "a   b", "a b"},
    {"AllEmptyLeavesTabsAndLines", {}, "a\t\tb\n\n c ", "a\t\tb\n\n c "},
    {"EmptyText", {.fillers = {""}, .articles = {"the"}}, "", ""},

    // Step 1: case-insensitive, first match only, anchors are the entry's.
    {"FillerFirstMatchOnly", {.fillers = {"we "}}, "we know we can", "know we can"},
    {"FillerIgnoresCase", {.fillers = {"^so,? "}}, "SO, fine", "fine"},
    {"FillerAnchoredStaysAtStart", {.fillers = {"^so,? "}}, "I said so, fine", "I said so, fine"},
    {"FillerAnchorIsWholeText", {.fillers = {"^so "}}, "ok\nso then", "ok\nso then"},
    {"FillerOrderMatters", {.fillers = {"^so,? ", "^i think "}}, "So, I think we can", "we can"},
    {"FillerOrderReversed", {.fillers = {"^i think ", "^so,? "}}, "So, I think we can", "I think we can"},
    {"FillerBadEntryPassedOver", {.fillers = {"(?=x)", "^x"}}, "xyz", "yz"},

    // Step 2: "$1", case-sensitive, no group deletes.
    {"MarkdownNoGroupDeletes", {.markdown = {"^#+ "}}, "## Title", "Title"},
    {"MarkdownGroupKept", {.markdown = {"_(\\w+)_"}}, "an _em_ and _it_", "an em and it"},
    {"MarkdownCaseSensitive", {.markdown = {"x(a)"}}, "XA xa", "XA a"},
    {"MarkdownOwnFlag", {.markdown = {"(?i)x(a)"}}, "XA xa", "A a"},
    {"MarkdownUnusedGroupEmpty", {.markdown = {"(a)|b"}}, "abab", "aa"},
    {"MarkdownDollarNotReexpanded", {.markdown = {"<(.*?)>"}}, "<$1> <x>", "$1 x"},
    {"MarkdownBadEntryPassedOver", {.markdown = {"(?=x)", "(unbalanced", "\\*(b)\\*"}}, "*b*", "b"},

    // Step 3: whole words, any case, switch honoured.
    {"PronounWholeWordOnly", {.pronouns = {"it"}}, "it's done, item (it) IT", "'s done, item () "},
    {"PronounSwitchOff", {.pronouns = {"you"}, .pronouns_on = false}, "you go", "you go"},
    {"PronounAccentedNoBoundary", {.pronouns = {"caf"}}, "café caf", "café "},
    {"PronounCombiningMarkIsWord", {.pronouns = {"cafe"}}, "cafe\u0301 cafe", "cafe\u0301 "},
    {"PronounUnicodeCase", {.pronouns = {"été"}}, "ÉTÉ été étés", " étés"},
    {"PronounApostropheBoundary", {.pronouns = {"l"}}, "l'été l’été d'l", "'été ’été d'"},
    {"PronounConnectorIsWord", {.pronouns = {"you"}}, "you_all you", "you_all "},

    // Step 4 and 5: a space on each side, one space put back.
    {"ArticleSpaceEachSide", {.articles = {"the"}}, "The cat saw the dog", "The cat saw dog"},
    {"ArticleNotBeforePunct", {.articles = {"the"}}, "see the. ok", "see the. ok"},
    {"ArticleNotAtLineStart", {.articles = {"the"}}, "a\nthe dog", "a\nthe dog"},
    {"ArticleNotNextToTab", {.articles = {"the"}}, "a\tthe dog", "a\tthe dog"},
    {"ArticleAnyCase", {.articles = {"the"}}, "saw THE dog", "saw dog"},
    {"ArticleSwitchOff", {.articles = {"the"}, .articles_on = false}, "saw the dog", "saw the dog"},
    {"AdverbsIgnoreSwitches", {.adverbs = {"very"}, .stopwords = {"pls"}, .pronouns_on = false, .articles_on = false},
     "it is very good pls", "it is good "},
    {"AdjacentShareSpace", {.adverbs = {"very"}}, "it is very very good", "it is very good"},
    {"AdverbEscaped", {.adverbs = {"i.e."}}, "this, i.e. that", "this, that"},
    {"AdverbDotsMatchDotsOnly", {.adverbs = {"i.e."}}, "this, ixex that", "this, ixex that"},

    // Step 6: whole words, like step 3, without a switch.
    {"StopwordEndingInPunctNeedsWordAfter", {.stopwords = {"etc."}}, "apples, etc. and pears", "apples, etc. and pears"},
    {"StopwordEndingInPunctBeforeWord", {.stopwords = {"etc."}}, "a etc.b", "a b"},

    // The escape set: every listed character stands for itself.
    {"EscapeEverySpecial", {.stopwords = {"a\\.+*?()|[]{}^$#&-~b"}}, "x a\\.+*?()|[]{}^$#&-~b y", "x y"},
    {"EscapeNoRegexMeaning", {.adverbs = {"a+"}}, "x aaa y x a+ y", "x aaa y x y"},
    {"EscapeEmptyEntry", {.adverbs = {""}}, "a  b", "a b"},

    // Step 7 always ends the stage, after the other steps.
    {"FinalCollapseAfterDeletion", {.stopwords = {"please"}}, "do please now", "do now"},
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Telegraph : public testing::TestWithParam<Row> {};

TEST_P(Telegraph, Rewrites) {
  const Row& row = GetParam();
  // The section is built anew for each row, so rows cannot affect each other.
  EXPECT_EQ(telegraph::run(row.in, section(row.lists)), row.out);
}

INSTANTIATE_TEST_SUITE_P(Rows, Telegraph, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TelegraphEscape, ExactSet) {
  // C++ escaping doubles the backslashes in both literals: the input is 18 characters, and each
  // comes back with one backslash before it, 36 in all. A leading backslash therefore becomes two.
  EXPECT_EQ(telegraph::escape_entry("\\.+*?()|[]{}^$#&-~"),
            "\\\\\\.\\+\\*\\?\\(\\)\\|\\[\\]\\{\\}\\^\\$\\#\\&\\-\\~");
  // Nothing else is touched: letters, digits, the space, other punctuation,
  // and the bytes of multi-byte characters.
  EXPECT_EQ(telegraph::escape_entry("aZ0 _/,;:'\"!@%=<>`é\u3000"), "aZ0 _/,;:'\"!@%=<>`é\u3000");
}

TEST(TelegraphFields, UnconsultedSwitches) {
  // The filler goes first, then "you" leaves its trailing space, and " the " becomes one space,
  // giving " and Bob fix it".
  const Lists lists{.fillers = {"^i think "}, .pronouns = {"you"}, .articles = {"the"}};
  const std::string in = "I think you and the Bob fix it";
  TelegraphConfig s = section(lists);
  // The baseline is taken before either switch is set and then checked against a literal, so the
  // loop cannot pass merely because all the runs agree on a wrong text.
  const std::string expected = telegraph::run(in, s);
  EXPECT_EQ(expected, " and Bob fix it");
  for (const bool a : {false, true}) {
    for (const bool b : {false, true}) {
      // Only these two fields change between runs; the four combinations must all give the
      // baseline.
      s.strip_greeting_name = a;
      s.strip_and_plus_next_word = b;
      EXPECT_EQ(telegraph::run(in, s), expected);
    }
  }
}

}  // namespace
}  // namespace tavrin

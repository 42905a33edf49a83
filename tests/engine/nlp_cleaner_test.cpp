/*
 * Checks a stage that deletes phrases, then rewrites others, then shrinks runs of spaces to one.
 * Each table row fills a fresh config section with its two lists and compares the result exactly.
 * The order matters: a rewrite may bring in a phrase from the deletion list, and it stays because
 * the deletions are already done.
 */
#include "engine/nlp_cleaner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tavrin {
namespace {

struct Row {
  std::string_view name;
  // Matched in any case and inside words, left to right without overlap: "aa" taken from "aaa"
  // leaves "a". The spaces on both sides stay, so "file that is attached" has two in a row until
  // the last step.
  StringList deletions;  // redundant_relative_patterns
  // Phrase first, replacement second. The replacement goes in as written and is not searched again
  // for the same phrase, so "a" to "aa" ends after one step.
  PairList rewrites;     // expletive_constructions
  std::string_view in;
  // Nothing is trimmed or capitalised: "Which is faster?" without "which is" keeps its leading
  // space and small "f".
  std::string_view out;
};

const Row kRows[] = {
    {"WorkedExample",
     {"that is", "which are"},
     {{"there is a need to", "we must"}},
     "There is a need to check the file that is attached and the logs which are old.",
     "we must check the file attached and the logs old."},
    // The last step runs with empty lists too, and touches spaces only.
    {"CollapsesSpacesWithEmptyLists", {}, {}, "a   b", "a b"},
    {"TwoSpacesToOne", {}, {}, "a  b  c", "a b c"},
    {"SingleSpacesStay", {}, {}, " a b ", " a b "},
    {"LongRunAtEnds", {}, {}, "    a    ", " a "},
    {"TabsStay", {}, {}, "a\t\tb", "a\t\tb"},
    {"BlankLineStays", {}, {}, "a\n\nb", "a\n\nb"},
    {"SpacesAroundNewlineNotAJoinedRun", {}, {}, "a \n b", "a \n b"},
    {"NoBreakSpaceIsNoSpace", {}, {}, "a\u00A0\u00A0b", "a\u00A0\u00A0b"},
    {"DeletionAnyCase", {"THAT IS"}, {}, "That is x, that is y", " x, y"},
    {"RewriteAnyCase", {}, {{"there is a need to", "we must"}}, "THERE IS A NEED TO go", "we must go"},
    {"NoWordBoundaries", {"who are"}, {}, "people who aren't here", "people n't here"},
    {"DeletionAtStartKeepsLeadingSpaceAndCase", {"which is"}, {}, "Which is Faster?", " Faster?"},
    {"DeletionAtStartNoCapital", {"which is"}, {}, "Which is faster?", " faster?"},
    {"DeletionsBeforeRewrites", {"that is"}, {{"it's", "that is"}}, "it's fine", "that is fine"},
    {"RewriteContainingPhraseDoesNotLoop", {}, {{"a", "aa"}}, "a", "aa"},
    {"DeletionsDoNotOverlap", {"aa"}, {}, "aaa", "a"},
    {"NothingIsAPattern", {"a.*"}, {{"(x)", "$1"}}, "abc a.* (x)", "abc $1"},
    {"EmptyEntriesChangeNothing", {""}, {{"", "x"}}, "text", "text"},
    {"EmptyText", {"a"}, {{"a", "b"}}, "", ""},
    {"NonAscii", {"ÇÜNKÜ"}, {{"ΕΊΝΑΙ", "=" }}, "x çünkü y είναι z", "x y = z"},
};

class NlpCleaner : public testing::TestWithParam<Row> {};

TEST_P(NlpCleaner, Rewrites) {
  const Row& row = GetParam();
  NlpCleanerConfig section;
  section.redundant_relative_patterns = row.deletions;
  section.expletive_constructions = row.rewrites;
  EXPECT_EQ(nlp_cleaner::run(row.in, section), row.out) << "input: " << row.in;
}

INSTANTIATE_TEST_SUITE_P(Rows, NlpCleaner, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin

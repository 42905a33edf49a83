#include "engine/pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {
namespace {

// A configuration with every list empty and every switch off: no stage
// changes anything until a test turns it on.
Config base_config(std::vector<std::string> stages) {
  Config config;
  config.pipeline.enabled_stages = std::move(stages);
  config.code_guard = {{"`[^`]+`"}, "__", "__"};
  return config;
}

TEST(Pipeline, NoStagesGivesTheInputBackInOnePass) {
  const std::string text = "Keep `int x;` and   spaces\n";
  const PipelineResult r = run_pipeline(text, base_config({}));
  EXPECT_EQ(r.text, text);
  EXPECT_EQ(r.passes, 1u);
  EXPECT_EQ(r.chars_saved, 0u);
  EXPECT_EQ(r.tokens_saved, 0u);
}

TEST(Pipeline, EmptyTextIsFine) {
  Config config = base_config({"whitespace_cleaner", "telegraph", "filler_remover"});
  const PipelineResult r = run_pipeline("", config);
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(r.passes, 1u);
}

TEST(Pipeline, StageNamesMustMatchExactly) {
  Config config = base_config({"Whitespace_cleaner", " whitespace_cleaner", "whitespace_cleaner ", "whitespace",
                               "WHITESPACE_CLEANER", ""});
  config.whitespace_cleaner.strip_leading_trailing = true;
  EXPECT_EQ(run_pipeline("  a  ", config).text, "  a  ");
  config.pipeline.enabled_stages.push_back("whitespace_cleaner");
  EXPECT_EQ(run_pipeline("  a  ", config).text, "a");
}

// Only trailing-whitespace removal on: a text ending in newlines loses one
// newline per pass, which makes the pass count visible.
struct PassRow {
  std::string_view name;
  std::string_view in;
  std::string_view out;
  std::uint64_t passes;
};

class PipelinePasses : public ::testing::TestWithParam<PassRow> {};

TEST_P(PipelinePasses, StopWhenAPassChangesNothingAndAfterThree) {
  Config config = base_config({"whitespace_cleaner"});
  config.whitespace_cleaner.remove_trailing_spaces_per_line = true;
  const PipelineResult r = run_pipeline(GetParam().in, config);
  EXPECT_EQ(r.text, GetParam().out);
  EXPECT_EQ(r.passes, GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Rows, PipelinePasses,
                         ::testing::ValuesIn(std::vector<PassRow>{
                             {"Unchanged", "a\nb", "a\nb", 1},
                             {"ChangedOnce", "a\n", "a", 2},
                             {"ChangedTwice", "a\n\n", "a", 3},
                             {"StillChangingInTheThird", "a\n\n\n\n\n", "a\n\n", 3},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts from leading whitespace removed by the whitespace cleaner.
struct CountRow {
  std::string_view name;
  std::string_view in;
  std::uint64_t chars_saved;
  std::uint64_t tokens_saved;
};

class PipelineCounts : public ::testing::TestWithParam<CountRow> {};

TEST_P(PipelineCounts, BytesAndTokensSaved) {
  Config config = base_config({"whitespace_cleaner"});
  config.whitespace_cleaner.strip_leading_trailing = true;
  const PipelineResult r = run_pipeline(GetParam().in, config);
  EXPECT_EQ(r.chars_saved, GetParam().chars_saved);
  EXPECT_EQ(r.tokens_saved, GetParam().tokens_saved);
}

INSTANTIATE_TEST_SUITE_P(Rows, PipelineCounts,
                         ::testing::ValuesIn(std::vector<CountRow>{
                             {"Three", "   x", 3, 0},
                             {"Seven", "       x", 7, 1},
                             {"Eight", "        x", 8, 2},
                             // Two ideographic spaces: two characters, six bytes.
                             {"MultiByteCountsBytes", "\u3000\u3000x", 6, 1},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pipeline, LongerOutputSavesNothing) {
  // Text equal to a placeholder is restored too, so the result can be
  // longer than the input; the counts must not wrap.
  const PipelineResult r = run_pipeline("`a long code span` then __0__", base_config({}));
  EXPECT_EQ(r.text, "`a long code span` then `a long code span`");
  EXPECT_EQ(r.chars_saved, 0u);
  EXPECT_EQ(r.tokens_saved, 0u);
}

TEST(Pipeline, CodeIsOutOfReachOfTheStages) {
  Config config = base_config({"whitespace_cleaner"});
  config.whitespace_cleaner.collapse_multiple_spaces = true;
  const PipelineResult r = run_pipeline("a   `x    y`   b", config);
  EXPECT_EQ(r.text, "a `x    y` b");
}

TEST(Pipeline, StageOrderIsFixedWhateverTheListSays) {
  // Filler removal first leaves three spaces that the whitespace cleaner
  // collapses in the same pass; the other order would need a second pass
  // to collapse the two spaces the removal leaves.
  for (const auto& stages : std::vector<std::vector<std::string>>{{"whitespace_cleaner", "filler_remover"},
                                                                   {"filler_remover", "whitespace_cleaner"},
                                                                   {"whitespace_cleaner", "filler_remover",
                                                                    "whitespace_cleaner", "filler_remover"}}) {
    Config config = base_config(stages);
    config.filler_remover.politeness_wrappers = {"please"};
    config.whitespace_cleaner.collapse_multiple_spaces = true;
    const PipelineResult r = run_pipeline("a please  b", config);
    EXPECT_EQ(r.text, "a b");
    EXPECT_EQ(r.passes, 2u) << stages.front();
  }
}

TEST(Pipeline, SavedBytesOfARemovedWord) {
  Config config = base_config({"phrase_shortener"});
  config.phrase_shortener.replacements = {{"café ", ""}};
  const PipelineResult r = run_pipeline("a café b", config);
  EXPECT_EQ(r.text, "a b");
  EXPECT_EQ(r.chars_saved, 6u);
  EXPECT_EQ(r.tokens_saved, 1u);
}

TEST(Pipeline, ChangeThatKeepsTheLengthIsAChange) {
  Config config = base_config({"phrase_shortener"});
  config.phrase_shortener.replacements = {{"ab", "ba"}};
  const PipelineResult r = run_pipeline("ab", config);
  EXPECT_EQ(r.text, "ba");
  EXPECT_EQ(r.passes, 2u);
}

TEST(Pipeline, GrowingReplacementSavesNothing) {
  Config config = base_config({"phrase_shortener"});
  config.phrase_shortener.replacements = {{"ab", "abc"}};
  const PipelineResult r = run_pipeline("ab", config);
  EXPECT_EQ(r.text, "abccc");  // one more "c" in each of the three passes
  EXPECT_EQ(r.chars_saved, 0u);
  EXPECT_EQ(r.passes, 3u);
}

// The telegraph stage sees sentinels instead of placeholders. Its markdown
// step, given a pattern with a group, shows what it received.
Config telegraph_config(std::vector<std::string> markdown, std::string prefix = "__", std::string suffix = "__") {
  Config config = base_config({"telegraph"});
  config.code_guard = {{"`[^`]+`"}, std::move(prefix), std::move(suffix)};
  config.telegraph.markdown_patterns = std::move(markdown);
  return config;
}

TEST(PipelineShielding, PlaceholdersSurviveAStageThatWouldEatThem) {
  // Unshielded, "_+" would strip the underscores off "__0__".
  const PipelineResult r = run_pipeline("a `x` b snake_case `y` c", telegraph_config({"_+"}));
  EXPECT_EQ(r.text, "a `x` b snakecase `y` c");
}

TEST(PipelineShielding, SentinelsAreNumberedFromTheStartOfTheText) {
  // The stage turns each sentinel into its bare number: the first
  // placeholder got 0 and the second 1, and once altered they stay altered.
  const PipelineResult r =
      run_pipeline("a `x` b `y` c", telegraph_config({"XSENTINELX(\\d+)XSENTINELX"}));
  EXPECT_EQ(r.text, "a 0 b 1 c");
}

TEST(PipelineShielding, SpansComeBackWhereTheSentinelsEndedUp) {
  // The stage drops " b " between the two sentinels and doubles nothing
  // else; each span returns at its sentinel's new place.
  const PipelineResult r = run_pipeline("a `x` b `y` c", telegraph_config({"(XSENTINELX0XSENTINELX) b"}));
  EXPECT_EQ(r.text, "a `x` `y` c");
}

TEST(PipelineShielding, PrefixWithoutSuffixIsOrdinaryText) {
  // "<<" opens a stretch that never closes: the stage sees it and deletes it.
  const PipelineResult r = run_pipeline("a <<b c", telegraph_config({"<<"}, "<<", ">>"));
  EXPECT_EQ(r.text, "a b c");
}

TEST(PipelineShielding, StretchFromPrefixToSuffixIsShieldedEvenIfTyped) {
  const PipelineResult r = run_pipeline("a <<b>> <<c", telegraph_config({"<<"}, "<<", ">>"));
  EXPECT_EQ(r.text, "a <<b>> c");
}

// Prefixes that occur inside a sentinel, or are empty: the loop must end
// and the code must come back.
struct OddPrefixRow {
  std::string_view name;
  std::string prefix, suffix;
};

class PipelineOddPrefix : public ::testing::TestWithParam<OddPrefixRow> {};

TEST_P(PipelineOddPrefix, EndsAndRestores) {
  Config config = telegraph_config({}, GetParam().prefix, GetParam().suffix);
  const std::string text = "one `x` two `y` X 9 three";
  EXPECT_EQ(run_pipeline(text, config).text, text);
}

INSTANTIATE_TEST_SUITE_P(Rows, PipelineOddPrefix,
                         ::testing::ValuesIn(std::vector<OddPrefixRow>{
                             {"CapitalX", "X", "X"},
                             {"CapitalXNoSuffix", "X", ""},
                             {"Digit", "0", ""},
                             {"SentinelMark", "XSENTINELX", "XSENTINELX"},
                             {"Empty", "", "#"},
                             {"EmptyBoth", "", ""},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin

// The stages through tavrin-compress with --json: besides the text, which
// the fixture run already compares, the pass count shows when a later pass
// still had work (a rewrite that only the next pass deletes), that a pass
// which changes nothing ends the run, and that the telegraph's shielding
// holds in every pass, not only the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "compress_args.h"
#include "run_tool.h"

namespace tavrin::process_test {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string_view group;    // a folder under fixtures
  std::string_view fixture;  // a folder under the group
  std::uint64_t passes;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.group << "/" << row.fixture; }

const Row kRows[] = {
    // Phrase stages: filler remover, phrase shortener, nlp cleaner, rule engine.
    {"phrase", "filler_remover_example", 2},
    {"phrase", "nlp_cleaner_example", 2},
    {"phrase", "nlp_cleaner_next_pass", 3},
    {"phrase", "four_stages_in_order", 2},
    {"phrase", "non_ascii", 2},
    {"phrase", "code_passes_untouched", 2},
    // Sentence and pattern stages: context stripper, telegraph, whitespace cleaner.
    {"pattern", "context_stripper_example", 2},
    {"pattern", "telegraph_example", 2},
    {"pattern", "whitespace_cleaner_example", 2},
    {"pattern", "whitespace_cleaner_newline_loop", 2},
    {"pattern", "whitespace_cleaner_largest_limit", 1},
    {"pattern", "three_stages_in_order", 2},
    {"pattern", "telegraph_unicode_words", 2},
    {"pattern", "telegraph_shields_placeholders", 2},
    {"pattern", "telegraph_shields_every_pass", 3},
};

class StageCounts : public testing::TestWithParam<Row> {};

TEST_P(StageCounts, JsonCountsAndText) {
  const fs::path dir =
      fs::path(TAVRIN_PROCESS_FIXTURES) / std::string(GetParam().group) / std::string(GetParam().fixture);
  const std::string input = read_file(dir / "input.txt");
  const std::string expected = read_file(dir / "expected.txt");
  ASSERT_FALSE(input.empty()) << dir;

  const ToolResult r = run_tool({.args = {"--json", "--config", (dir / "config.json").string()}, .input = input});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::uint64_t saved = input.size() > expected.size() ? input.size() - expected.size() : 0;
  EXPECT_EQ(r.out, cli::result_json(expected, saved, saved / 4, GetParam().passes) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StageCounts, testing::ValuesIn(kRows), [](const auto& info) {
  return std::string(info.param.group) + "_" + std::string(info.param.fixture);
});

}  // namespace
}  // namespace tavrin::process_test

// The sentence and pattern stages (context stripper, telegraph, whitespace
// cleaner) through tavrin-compress with --json: besides the text, which the
// fixture run already compares, the pass count shows that a pass which
// changes nothing ends the run, and that the telegraph's shielding holds in
// every pass, not only the first.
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
  std::string_view fixture;  // a folder under fixtures/pattern
  std::uint64_t passes;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.fixture; }

const Row kRows[] = {
    {"context_stripper_example", 2},
    {"telegraph_example", 2},
    {"whitespace_cleaner_example", 2},
    {"whitespace_cleaner_newline_loop", 2},
    {"whitespace_cleaner_largest_limit", 1},
    {"three_stages_in_order", 2},
    {"telegraph_unicode_words", 2},
    {"telegraph_shields_placeholders", 2},
    {"telegraph_shields_every_pass", 3},
};

class PatternStages : public testing::TestWithParam<Row> {};

TEST_P(PatternStages, JsonCountsAndText) {
  const fs::path dir = fs::path(TAVRIN_PROCESS_FIXTURES) / "pattern" / std::string(GetParam().fixture);
  const std::string input = read_file(dir / "input.txt");
  const std::string expected = read_file(dir / "expected.txt");
  ASSERT_FALSE(input.empty()) << dir;

  const ToolResult r = run_tool({.args = {"--json", "--config", (dir / "config.json").string()}, .input = input});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::uint64_t saved = input.size() > expected.size() ? input.size() - expected.size() : 0;
  EXPECT_EQ(r.out, cli::result_json(expected, saved, saved / 4, GetParam().passes) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PatternStages, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.fixture); });

}  // namespace
}  // namespace tavrin::process_test

// The phrase stages (filler remover, phrase shortener, nlp cleaner, rule
// engine) through tavrin-compress with --json: besides the text, which the
// fixture run already compares, the pass count shows when a later pass still
// had work (a rewrite that only the next pass deletes) and that a pass which
// changes nothing ends the run.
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
  std::string_view fixture;  // a folder under fixtures/phrase
  std::uint64_t passes;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.fixture; }

const Row kRows[] = {
    {"filler_remover_example", 2},
    {"nlp_cleaner_example", 2},
    {"nlp_cleaner_next_pass", 3},
    {"four_stages_in_order", 2},
    {"non_ascii", 2},
    {"code_passes_untouched", 2},
};

class PhraseStages : public testing::TestWithParam<Row> {};

TEST_P(PhraseStages, JsonCountsAndText) {
  const fs::path dir = fs::path(TAVRIN_PROCESS_FIXTURES) / "phrase" / std::string(GetParam().fixture);
  const std::string input = read_file(dir / "input.txt");
  const std::string expected = read_file(dir / "expected.txt");
  ASSERT_FALSE(input.empty()) << dir;

  const ToolResult r = run_tool({.args = {"--json", "--config", (dir / "config.json").string()}, .input = input});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::uint64_t saved = input.size() > expected.size() ? input.size() - expected.size() : 0;
  EXPECT_EQ(r.out, cli::result_json(expected, saved, saved / 4, GetParam().passes) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PhraseStages, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.fixture); });

// The worked example of the filler remover, given on standard input with a
// configuration that enables the stage: the output is exactly the text the
// stage's seven steps make, with nothing added.
TEST(PhraseStagesWorkedExample, FillerRemoverByteForByte) {
  const fs::path dir = fs::path(TAVRIN_PROCESS_FIXTURES) / "phrase" / "filler_remover_example";
  const ToolResult r = run_tool({.args = {"--config", (dir / "config.json").string()},
                                 .input = "Hi there, so I was wondering if you could please just fix this."});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "You could  fix this.");
}

}  // namespace
}  // namespace tavrin::process_test

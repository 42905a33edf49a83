// Every folder fixtures/<group>/<name>/ holding config.json, input.txt and
// expected.txt is one case: the tool is run as
// `tavrin-compress --config config.json input.txt` and must exit with 0,
// print nothing on standard error, and write expected.txt byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.h"

namespace tavrin::process_test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> fixture_dirs() {
  std::vector<fs::path> dirs;
  std::error_code ec;
  for (const auto& group : fs::directory_iterator(TAVRIN_PROCESS_FIXTURES, ec)) {
    if (!group.is_directory()) continue;
    for (const auto& entry : fs::directory_iterator(group.path())) {
      if (entry.is_directory() && fs::exists(entry.path() / "expected.txt")) dirs.push_back(entry.path());
    }
  }
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

class Fixture : public ::testing::TestWithParam<fs::path> {};

TEST_P(Fixture, OutputMatchesExpected) {
  const fs::path& dir = GetParam();
  const ToolResult r =
      run_tool({.args = {"--config", (dir / "config.json").string(), (dir / "input.txt").string()}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, read_file(dir / "expected.txt")) << "case " << dir.string();
}

INSTANTIATE_TEST_SUITE_P(Cases, Fixture, ::testing::ValuesIn(fixture_dirs()), [](const auto& info) {
  std::string name = info.param.parent_path().filename().string() + "_" + info.param.filename().string();
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
});
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Fixture);

}  // namespace
}  // namespace tavrin::process_test

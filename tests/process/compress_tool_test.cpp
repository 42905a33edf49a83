// tavrin-compress as a process: arguments, input handling, configuration
// discovery and errors, exact output, --json and write failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"

namespace tavrin::process_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The words config.json are fixed in this message, even when the file that failed has another
// name, such as sub/broken.json.
const std::string kConfigError = "[TVX] ERROR: Could not load config.json \u2014 ";

// A scratch folder with a neutral config.json in it.
class CompressTool : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Must stay below dir: members are initialised in order of declaration, and this initialiser
  // already writes into the folder.
  std::string config = dir.write("config.json", neutral_config());
};

TEST_F(CompressTool, HelpExplainsAndSucceeds) {
  const ToolResult r = run_tool({.args = {"--help"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, StartsWith("Usage: tavrin-compress [--config FILE] [--json] [FILE]\n"));
  EXPECT_THAT(r.out, HasSubstr("--json"));
  EXPECT_EQ(r.err, "");
}

// Exit codes tell the failures apart: 2 for bad arguments and for input that is missing or not
// UTF-8, 1 for a configuration that cannot be loaded, 3 for a failed write.
TEST_F(CompressTool, BadArgumentsPrintUsageAndExitTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--config"}, {"a.txt", "b.txt"}, {"--config", config, "--config", config}, {"-x"}}) {
    const ToolResult r = run_tool({.args = args, .input = "text"});
    EXPECT_EQ(r.exit_code, 2) << args.front();
    EXPECT_EQ(r.out, "") << args.front();
    EXPECT_THAT(r.err, HasSubstr("Usage: tavrin-compress")) << args.front();
  }
}

TEST_F(CompressTool, WritesTheResultExactlyWithNothingAdded) {
  // With no stage enabled the text must come through byte for byte: no
  // line feed added or taken, CR LF and non-ASCII kept.
  for (const std::string& input : {std::string("no newline at end"), std::string("two\r\nlines\r\n"),
                                  std::string("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n\n"), std::string()}) {
    const ToolResult r = run_tool({.args = {"--config", config}, .input = input});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, input);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CompressTool, ReadsAFileOrStandardInputForADash) {
  const std::string file = dir.write("in.txt", "from the file\n");
  // A named file takes precedence, and the text waiting on standard input must not show up in the
  // output.
  EXPECT_EQ(run_tool({.args = {"--config", config, file}, .input = "ignored"}).out, "from the file\n");
  EXPECT_EQ(run_tool({.args = {"--config", config, "-"}, .input = "from stdin"}).out, "from stdin");
  EXPECT_EQ(run_tool({.args = {"--config=" + config}, .input = "equals form"}).out, "equals form");
}

TEST_F(CompressTool, MissingInputFileIsReported) {
  const ToolResult r = run_tool({.args = {"--config", config, (dir.path() / "absent.txt").string()}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("absent.txt"));
}

// The offset counts bytes from 0 and names the start of the bad sequence, not the byte that
// reveals it. In the second row h is 0, the two bytes of U+00E9 are 1 and 2, llo is 3 to 5, the
// space is 6, and the unfinished C3 is 7.
TEST_F(CompressTool, InvalidUtf8IsRefusedWithItsOffset) {
  struct Row {
    std::string input;
    std::string offset;
  };
  // The first literal is split after \xFF because c and d are hex digits and would be read as part
  // of the escape.
  for (const Row& row : {Row{"ab\xFF" "cd", "2"}, Row{"h\xC3\xA9llo \xC3(", "7"}, Row{"\xED\xA0\x80 surrogate", "0"}}) {
    const ToolResult r = run_tool({.args = {"--config", config}, .input = row.input});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("not valid UTF-8"));
    EXPECT_THAT(r.err, HasSubstr("byte offset " + row.offset + ")")) << r.err;
  }
}

TEST_F(CompressTool, JsonIsOneEscapedLine) {
  const ToolResult r = run_tool({.args = {"--json", "--config", config}, .input = "say \"hi\"\\\t\n\x01 \xC3\xA9"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"text\": \"say \\\"hi\\\"\\\\\\t\\n\\u0001 \xC3\xA9\", \"chars_saved\": 0, \"tokens_saved\": 0, "
            "\"passes\": 1}\n");
}

// The input has 22 characters and the result 10. The cleaner removes 3 leading spaces, 3 of the 4
// after a, and 6 trailing ones, 12 in all. The four spaces between the backquotes survive because
// block_patterns matches that part. An unchanged text reports one pass, this one two.
TEST_F(CompressTool, JsonCountsWhatWasSaved) {
  const std::string trimming = dir.write(
      "trim.json", neutral_config(R"(["whitespace_cleaner"])",
                                  R"({"block_patterns": ["`[^`]+`"], "placeholder_prefix": "__", "placeholder_suffix": "__"})",
                                  R"({"strip_leading_trailing": true, "collapse_multiple_spaces": true,
      "collapse_multiple_newlines": false, "max_consecutive_newlines": 2, "remove_trailing_spaces_per_line": false})"));
  const ToolResult r = run_tool({.args = {"--config", trimming, "--json"}, .input = "   a    `b    c`      "});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"text\": \"a `b    c`\", \"chars_saved\": 12, \"tokens_saved\": 3, \"passes\": 2}\n");
}

TEST_F(CompressTool, ConfigThatCannotBeReadEndsWithOne) {
  const std::string missing = (dir.path() / "nowhere" / "config.json").string();
  const ToolResult r = run_tool({.args = {"--config", missing}, .input = "text"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, StartsWith(kConfigError + "Failed to read " + missing + ": "));
  // The first line feed must also be the last byte, so the message cannot spread over several
  // lines.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line ending in a line feed: " << r.err;
}

// {} is valid JSON, so the failure comes from the absent version field. The path is relative to
// cwd and must be repeated as typed, not made absolute.
TEST_F(CompressTool, ConfigThatDoesNotParseNamesThePathAsGiven) {
  dir.write("sub/broken.json", "{}");
  const ToolResult r = run_tool({.args = {"--config", "sub/broken.json"}, .input = "text", .cwd = dir.path().string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, StartsWith(kConfigError + "Failed to parse sub/broken.json: missing field `version`"));
}

TEST_F(CompressTool, WithoutConfigOptionFindsConfigJsonInTheWorkingDirectory) {
  const ToolResult r = run_tool({.input = "found", .cwd = dir.path().string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "found");
}

// The working directory is a second, empty folder, since a config.json there would be found
// without looking in HOME. Setting HOME keeps the user's own configuration out of the test.
TEST_F(CompressTool, WithoutConfigOptionFallsBackToHome) {
  ScratchDir home;
  home.write(".config/tavrin/config.json", neutral_config());
  ScratchDir empty_cwd;
  const ToolResult r =
      run_tool({.input = "from home", .cwd = empty_cwd.path().string(), .env = {{"HOME", home.path().string()}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "from home");
}

TEST_F(CompressTool, NoConfigAnywhereListsBothCandidates) {
  ScratchDir home;
  ScratchDir empty_cwd;
  const ToolResult r =
      run_tool({.input = "x", .cwd = empty_cwd.path().string(), .env = {{"HOME", home.path().string()}}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // Compared whole, which fixes the order of the candidates: the working directory as a relative
  // name first, then the path under HOME in full.
  EXPECT_EQ(r.err, kConfigError + "config.json not found. Tried: [\"config.json\", \"" + home.path().string() +
                       "/.config/tavrin/config.json\"]\n");
}

TEST_F(CompressTool, FailedWriteIsReportedNotSilent) {
  // /dev/full is a Linux device that opens normally but fails each write as if the disk were full,
  // so the run gets as far as its output before it goes wrong.
  const ToolResult r = run_tool({.args = {"--config", config}, .input = "some text", .stdout_file = "/dev/full"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_THAT(r.err, HasSubstr("cannot write"));
}

// The input is at least 3 MiB, far more than a pipe holds by default on Linux, so it cannot pass
// in a single read or write.
TEST_F(CompressTool, LargeInputPassesThroughWhole) {
  std::string big;
  while (big.size() < (3u << 20)) big += "line of text with caf\xC3\xA9 and `code`\n";
  const ToolResult r = run_tool({.args = {"--config", config}, .input = big});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.size(), big.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both large strings; the size check
  // above gives the readable hint.
  EXPECT_TRUE(r.out == big);
}

// The shortened wording is left open, so the repository's configuration can change without
// breaking this test. What must hold is that the code block survives, double spaces included, and
// that some characters are saved.
TEST_F(CompressTool, RepositoryConfigShortensAndKeepsCode) {
  const std::string code = "```\nint main() {  return 0;  }\n```";
  const std::string input = "Hello there! Could you please explain what this code does?\n\n" + code + "\n";
  const ToolResult r = run_tool({.args = {"--config", TAVRIN_SOURCE_DIR "/config.json", "--json"}, .input = input});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("```\\nint main() {  return 0;  }\\n```"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("\"chars_saved\": 0,")));
}

}  // namespace
}  // namespace tavrin::process_test

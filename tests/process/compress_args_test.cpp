// The command line of tavrin-compress and its JSON output, without a process.
#include "compress_args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::cli {
namespace {

// One accepted command line and the fields it must produce. argv leaves out the program name, and
// the flags come last with defaults so that rows can omit them.
struct ArgsRow {
  std::string_view name;
  std::vector<std::string_view> argv;
  std::optional<std::string> config_path;
  // std::nullopt means standard input, whether no file was named or a dash was given.
  std::optional<std::string> input_path;
  bool json = false;
  bool help = false;
};

class ParseArgs : public ::testing::TestWithParam<ArgsRow> {};

TEST_P(ParseArgs, Accepts) {
  const ArgsRow& row = GetParam();
  const ParsedArgs parsed = parse_compress_args(row.argv);
  // Has to be an ASSERT, since the lines below dereference parsed.args.
  ASSERT_TRUE(parsed.args) << parsed.error;
  EXPECT_EQ(parsed.args->config_path, row.config_path);
  EXPECT_EQ(parsed.args->input_path, row.input_path);
  EXPECT_EQ(parsed.args->json, row.json);
  EXPECT_EQ(parsed.args->help, row.help);
}

// After -- even --json is a file name, and --config takes the next word even if it starts with a
// dash. --help ends the parse before --bogus can be refused, but the --json seen earlier stays
// set.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseArgs,
    ::testing::ValuesIn(std::vector<ArgsRow>{
        {"Nothing", {}, std::nullopt, std::nullopt},
        {"File", {"in.txt"}, std::nullopt, "in.txt"},
        {"DashIsStandardInput", {"-"}, std::nullopt, std::nullopt},
        {"ConfigAndJson", {"--config", "c.json", "--json", "in.txt"}, "c.json", "in.txt", true},
        {"ConfigEquals", {"--config=my c.json"}, "my c.json", std::nullopt},
        {"OptionsAfterFile", {"in.txt", "--json"}, std::nullopt, "in.txt", true},
        {"DoubleDashEndsOptions", {"--", "--json"}, std::nullopt, "--json"},
        {"ConfigValueMayStartWithDash", {"--config", "-c.json"}, "-c.json", std::nullopt},
        {"HelpWinsOverTheRest", {"--json", "--help", "--bogus"}, std::nullopt, std::nullopt, true, true},
        {"ShortHelp", {"-h"}, std::nullopt, std::nullopt, false, true},
    }),
    [](const auto& info) { return std::string(info.param.name); });

struct BadRow {
  std::string_view name;
  std::vector<std::string_view> argv;
  std::string_view error;
};

class ParseBadArgs : public ::testing::TestWithParam<BadRow> {};

TEST_P(ParseBadArgs, Refuses) {
  const ParsedArgs parsed = parse_compress_args(GetParam().argv);
  // A refused command line yields no args at all, so a caller cannot go on with a half-filled
  // result.
  EXPECT_FALSE(parsed.args);
  EXPECT_EQ(parsed.error, GetParam().error);
}

// An empty value after --config= gets the same message as a missing one. A second --config is an
// error and does not replace the first.
INSTANTIATE_TEST_SUITE_P(Rows, ParseBadArgs,
                         ::testing::ValuesIn(std::vector<BadRow>{
                             {"UnknownLong", {"--jsn"}, "unknown option --jsn"},
                             {"UnknownShort", {"-j"}, "unknown option -j"},
                             {"ConfigWithoutValue", {"--config"}, "--config needs a file name"},
                             {"ConfigEmptyValue", {"--config="}, "--config needs a file name"},
                             {"ConfigTwice", {"--config", "a", "--config", "b"}, "--config given more than once"},
                             {"TwoFiles", {"a", "b"}, "more than one input file given"},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonString, EscapesWhatJsonRequires) {
  EXPECT_EQ(json_string(""), "\"\"");
  EXPECT_EQ(json_string("a\"b\\c/d"), "\"a\\\"b\\\\c/d\"");
  EXPECT_EQ(json_string("\b\f\n\r\t"), "\"\\b\\f\\n\\r\\t\"");
  // The explicit length is needed because the view would otherwise end at the zero byte. 0x7F is
  // expected as an escape too, although JSON allows it raw.
  EXPECT_EQ(json_string(std::string_view("\x00\x1f\x7f", 3)), "\"\\u0000\\u001f\\u007f\"");
  EXPECT_EQ(json_string("caf\xC3\xA9 \xE2\x80\xA8"), "\"caf\xC3\xA9 \xE2\x80\xA8\"");
}

TEST(ResultJson, FieldsInOrderOnOneLine) {
  // Compared as text, so field order and spacing are part of the contract. There is no line feed
  // at the end; the tool's own output has one after the object.
  EXPECT_EQ(result_json("hi\n", 12, 3, 2),
            "{\"text\": \"hi\\n\", \"chars_saved\": 12, \"tokens_saved\": 3, \"passes\": 2}");
}

}  // namespace

}  // namespace tavrin::cli

/*
 * Checks how program names and arguments are quoted and joined into one Windows command line.
 * Expected strings fix the exact quoting, and a small splitter written in the test reads the line
 * back, so a quoting mistake shows up as a changed, lost or extra argument. The program name
 * follows simpler rules than the arguments and cannot contain a quote at all, so input that no
 * line can carry must give nullopt instead of a line.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::launcher {
namespace {

// The documented rules by which the started program splits its command line
// (CommandLineToArgvW and the C runtime agree on everything our quoting
// produces): the program name ends at the next quote if it starts with one,
// else at the first blank; later, 2n backslashes + quote give n backslashes
// and toggle quoting, 2n+1 backslashes + quote give n backslashes and a quote,
// other backslashes are literal, blanks outside quotes separate.
std::vector<std::string> split_like_windows(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  std::string program;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', 1);
    // Backslashes are not examined here, so the name cannot hold a quote. With no closing quote,
    // the huge length is cut by substr and the rest of the line is taken.
    program = line.substr(1, close - 1);
    i = close == std::string::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') program += line[i++];
  }
  // Pushed even when empty, so element 0 is the program and arguments start at 1.
  out.push_back(program);
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    // An argument that starts here is pushed even if it stays empty, which is how a pair of quotes
    // yields an empty argument.
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        // The whole run is counted first, because its meaning depends on whether a quote follows
        // it.
        std::size_t n = 0;
        while (i < line.size() && line[i] == '\\') ++n, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(n / 2, '\\');
          // Three backslashes and a quote give one backslash and a literal quote. After an even
          // count the quote is left in place, and the next round takes it as a toggle.
          if (n % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
        continue;
      }
      if (c == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    out.push_back(arg);
  }
  return out;
}

struct QuoteRow {
  const char* name;
  std::string argument;
  std::string quoted;
};

// A backslash before a quote is doubled and the quote gets its own, so one becomes three. A
// trailing backslash is doubled only when a closing quote follows it.
const QuoteRow kQuoteRows[] = {
    {"Plain", "/FI", "/FI"},
    {"WithSpaces", "IMAGENAME eq tavrin.exe", "\"IMAGENAME eq tavrin.exe\""},
    {"Empty", "", "\"\""},
    {"Tab", "a\tb", "\"a\tb\""},
    {"Newline", "a\nb", "\"a\nb\""},
    {"BackslashesWithoutQuoteStayPlain", "C:\\dir\\", "C:\\dir\\"},
    {"EmbeddedQuote", "say \"hi\"", "\"say \\\"hi\\\"\""},
    {"QuoteWithoutSpace", "a\"b", "\"a\\\"b\""},
    {"BackslashBeforeQuote", "a\\\"b", "\"a\\\\\\\"b\""},
    {"TrailingBackslashInsideQuotes", "C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
    {"InnerBackslashesInsideQuotes", "a\\b c", "\"a\\b c\""},
    {"Utf8", "caf\xC3\xA9 au lait", "\"caf\xC3\xA9 au lait\""},
};

class QuoteArgument : public testing::TestWithParam<QuoteRow> {};

TEST_P(QuoteArgument, QuotesAndReadsBack) {
  const QuoteRow& row = GetParam();
  EXPECT_EQ(quote_argument(row.argument), row.quoted);
  // The leading word is needed because the first word is read by the program-name rules.
  const auto parsed = split_like_windows("prog " + quote_argument(row.argument));
  // Stops the test before parsed[1] is read, and catches an empty argument that vanished or one
  // split in two.
  ASSERT_EQ(parsed.size(), 2u) << row.quoted;
  EXPECT_EQ(parsed[1], row.argument);
}

INSTANTIATE_TEST_SUITE_P(Rows, QuoteArgument, testing::ValuesIn(kQuoteRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuoteProgramName, QuotesOnlyWhenBlankOrEmptyAndRefusesQuotes) {
  EXPECT_EQ(quote_program_name("tasklist"), "tasklist");
  EXPECT_EQ(quote_program_name("C:\\Tavrin\\tavrin.exe"), "C:\\Tavrin\\tavrin.exe");
  // Backslashes are plain in the program name, even before the closing quote.
  EXPECT_EQ(quote_program_name("C:\\Program Files\\Tavrin\\tavrin.exe"),
            "\"C:\\Program Files\\Tavrin\\tavrin.exe\"");
  // Without the quotes, the first argument would be read as the program name.
  EXPECT_EQ(quote_program_name(""), "\"\"");
  EXPECT_EQ(quote_program_name("a\"b"), std::nullopt);
}

TEST(BuildCommandLine, LauncherCommands) {
  EXPECT_EQ(build_command_line({"tasklist", {"/FI", "IMAGENAME eq tavrin.exe", "/NH"}}),
            "tasklist /FI \"IMAGENAME eq tavrin.exe\" /NH");
  EXPECT_EQ(build_command_line({"taskkill", {"/F", "/IM", "tavrin.exe"}}),
            "taskkill /F /IM tavrin.exe");
  EXPECT_EQ(build_command_line({"C:\\Program Files\\Tavrin\\Uninstall.exe", {}}),
            "\"C:\\Program Files\\Tavrin\\Uninstall.exe\"");
}

TEST(BuildCommandLine, RoundTripsEveryElement) {
  // The arguments mix empty text, blanks, backslash runs and quotes. In the fifth, two backslashes
  // before the quote must be written as five, which read back as two and a literal quote.
  const Command command{"C:\\Program Files\\x\\prog.exe",
                        {"", "a b", "\\\\", "\\\"", "x\\\\\"y z", "\"", "end\\"}};
  const auto line = build_command_line(command);
  ASSERT_TRUE(line);
  std::vector<std::string> expected{command.program};
  expected.insert(expected.end(), command.arguments.begin(), command.arguments.end());
  EXPECT_EQ(split_like_windows(*line), expected) << *line;
}

TEST(BuildCommandLine, RefusesWhatNoCommandLineCanHold) {
  EXPECT_EQ(build_command_line({"a\"b.exe", {}}), std::nullopt);
  // The explicit length keeps the NUL and what follows it; built from the literal alone, the
  // string would end at "a".
  EXPECT_EQ(build_command_line({std::string("a\0b", 3), {}}), std::nullopt);
  // One argument that cannot be written refuses the whole line, even though "ok" is fine.
  EXPECT_EQ(build_command_line({"prog", {"ok", std::string("x\0y", 3)}}), std::nullopt);
}

}  // namespace
}  // namespace tavrin::launcher

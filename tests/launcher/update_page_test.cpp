/*
 * Checks which addresses is_safe_update_url accepts, using a table of good and bad ones, and then
 * applies the same function to the address built into the launcher. That address reaches cmd as an
 * unquoted word, so the table covers characters that cmd interprets as well as malformed schemes,
 * hosts and ports.
 */
#include "update_page.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrin::launcher {
namespace {

struct Row {
  const char* name;
  std::string_view url;
  bool safe;
};

// An accepted address has http or https, a host, an optional numeric port and exactly /update as
// its path. A query or a further folder such as /en/update is refused, and so is a host that
// starts with a dash.
const Row kRows[] = {
    {"Https", "https://tavrin.app/update", true},
    {"Http", "http://tavrin.app/update", true},
    {"Port", "https://downloads.tavrin-app.com:8443/update", true},
    {"Ampersand", "https://tavrin.app/update&calc", false},
    {"AmpersandInHost", "https://a&calc.app/update", false},
    {"Pipe", "https://a|b.app/update", false},
    {"Caret", "https://a^b.app/update", false},
    {"Percent", "https://%PATH%.app/update", false},
    {"Parenthesis", "https://a(b).app/update", false},
    {"Redirect", "https://a>b.app/update", false},
    {"Space", "https://tavrin.app/update now", false},
    {"QuoteReadAsTitle", "\"https://tavrin.app/update\"", false},
    {"Query", "https://tavrin.app/update?x=1", false},
    {"OtherPath", "https://tavrin.app/download", false},
    {"SubPath", "https://tavrin.app/en/update", false},
    {"NoScheme", "tavrin.app/update", false},
    {"FileScheme", "file://tavrin.app/update", false},
    {"EmptyHost", "https:///update", false},
    {"OptionLikeHost", "https://-x/update", false},
    {"EmptyPort", "https://tavrin.app:/update", false},
    {"LetterPort", "https://tavrin.app:80a/update", false},
    {"UserInfo", "https://u@tavrin.app/update", false},
};

class UpdatePage : public testing::TestWithParam<Row> {};

TEST_P(UpdatePage, AcceptsOnlyAddressesCmdTakesLiterally) {
  EXPECT_EQ(is_safe_update_url(GetParam().url), GetParam().safe) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdatePage, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdatePage, BuiltSettingIsSafeAndEndsInUpdate) {
  // Fails the tests when the configured address breaks the rules of the table.
  EXPECT_TRUE(is_safe_update_url(kUpdatePageUrl));
  EXPECT_TRUE(kUpdatePageUrl.ends_with("/update"));
}

}  // namespace
}  // namespace tavrin::launcher

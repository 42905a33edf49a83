#include "engine/code_guard.h"

#include "text/regex.h"
#include "text/unicode_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

CodeGuardConfig guard(std::vector<std::string> patterns, std::string prefix = "__", std::string suffix = "__") {
  return CodeGuardConfig{std::move(patterns), std::move(prefix), std::move(suffix)};
}

TEST(CodeGuard, NoPatternsLeavesTextAlone) {
  const auto p = code_guard::protect("a `b` c __0__", guard({}));
  EXPECT_EQ(p.text, "a `b` c __0__");
  EXPECT_TRUE(p.segments.empty());
  EXPECT_EQ(code_guard::restore("x __0__ y", {}), "x __0__ y");
}

TEST(CodeGuard, NumbersRunAcrossPatternsInListOrder) {
  // The second pattern's matches come first in the text but are numbered
  // after the first pattern's.
  const auto p = code_guard::protect("<x> {a} <y> {b}", guard({"\\{[a-z]+\\}", "<[a-z]+>"}));
  EXPECT_EQ(p.text, "__2__ __0__ __3__ __1__");
  EXPECT_THAT(p.segments, ElementsAre(Pair("__0__", "{a}"), Pair("__1__", "{b}"), Pair("__2__", "<x>"),
                                      Pair("__3__", "<y>")));
}

TEST(CodeGuard, AnyCharacterClassIsRewrittenAndMatchesAcrossLines) {
  const std::string text = "See\n```\nint x;\n\n  return x;\n```\nand ```y```.";
  const auto p = code_guard::protect(text, guard({"```[\\s\\S]*?```"}));
  EXPECT_EQ(p.text, "See\n__0__\nand __1__.");
  EXPECT_EQ(p.segments.at("__0__"), "```\nint x;\n\n  return x;\n```");
  // Byte for byte back, line breaks and blanks included.
  EXPECT_EQ(code_guard::restore(p.text, p.segments), text);
}

TEST(CodeGuard, PatternThatDoesNotCompileIsSkipped) {
  const auto p = code_guard::protect("f(x) and `y`", guard({"(unbalanced", "`[^`]+`"}));
  EXPECT_EQ(p.text, "f(x) and __0__");
  EXPECT_THAT(p.segments, ElementsAre(Pair("__0__", "`y`")));
}

TEST(CodeGuard, SegmentsAreCaseSensitiveAndDotStopsAtLineBreak) {
  const auto p = code_guard::protect("TODO: a\nb todo: c", guard({"TODO:.*"}));
  EXPECT_EQ(p.text, "__0__\nb todo: c");
}

// What a stage may do to a placeholder, and what restore then gives.
struct DamageRow {
  std::string_view name;
  std::string_view stage_output;  // what the stages left of "keep __0__ end"
  std::string_view restored;
};

class CodeGuardDamage : public ::testing::TestWithParam<DamageRow> {};

TEST_P(CodeGuardDamage, RestoreIsPlainReplacement) {
  const std::map<std::string, std::string> segments{{"__0__", "`a$1\\\"b`"}};
  EXPECT_EQ(code_guard::restore(GetParam().stage_output, segments), GetParam().restored);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CodeGuardDamage,
    ::testing::ValuesIn(std::vector<DamageRow>{
        {"Untouched", "keep __0__ end", "keep `a$1\\\"b` end"},
        {"Doubled", "keep __0__ __0__ end", "keep `a$1\\\"b` `a$1\\\"b` end"},
        {"Removed", "keep end", "keep end"},
        {"LowerCasedPartly", "keep _0_ end", "keep _0_ end"},
        {"LostItsSuffix", "keep __0 end", "keep __0 end"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Patterns that would cut for ever if the search started again at the top
// of the text after each cut: each must end, and restore must undo it.
struct LoopRow {
  std::string_view name;
  std::string pattern, prefix, suffix;
  std::string_view text;
  std::string_view protected_text;
};

class CodeGuardLoops : public ::testing::TestWithParam<LoopRow> {};

TEST_P(CodeGuardLoops, EndsAndRoundTrips) {
  const LoopRow& row = GetParam();
  const auto p = code_guard::protect(row.text, guard({row.pattern}, row.prefix, row.suffix));
  EXPECT_EQ(p.text, row.protected_text);
  EXPECT_EQ(code_guard::restore(p.text, p.segments), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CodeGuardLoops,
    ::testing::ValuesIn(std::vector<LoopRow>{
        // Empty matches cut nothing and are passed over.
        {"EmptyMatchesOnly", "z*", "__", "__", "abc", "abc"},
        {"EmptyThenNonEmpty", "z*", "__", "__", "azzb z", "a__0__b __1__"},
        {"LazyEverywhereEmpty", "a*?", "__", "__", "aaa", "aaa"},
        // The placeholder itself is made of word characters.
        {"WordsWithUnderscorePrefix", "\\w+", "__", "__", "ab cd", "__0__ __1__"},
        // Digits with a prefix but no suffix: the number would match again.
        {"DigitsWithoutSuffix", "\\d+", "P", "", "12 34", "P0 P1"},
        // The match is part of the placeholder.
        {"PrefixMadeOfTheMatch", "a+", "aaaa", "", "a a", "aaaa0 aaaa1"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodeGuard, LaterPatternMayHoldAnEarlierPlaceholder) {
  const std::string text = "[a 12 b] 34";
  const auto p = code_guard::protect(text, guard({"\\d+", "\\[[^\\]]*\\]"}, "<", ">"));
  EXPECT_EQ(p.text, "<2> <1>");
  EXPECT_EQ(p.segments.at("<2>"), "[a <0> b]");
  // The outer segment comes back whole, with the inner one inside it.
  EXPECT_EQ(code_guard::restore(p.text, p.segments), text);
}

TEST(CodeGuard, NoPatternCutsThroughAPlaceholder) {
  // "CODE" inside the first pattern's placeholder is passed over; cutting it
  // out would leave the placeholder unrestorable.
  const std::string text = "x {y} CODE";
  const auto p = code_guard::protect(text, guard({"\\{y\\}", "CODE"}, "[CODE", "]"));
  EXPECT_EQ(p.text, "x [CODE0] [CODE1]");
  EXPECT_EQ(code_guard::restore(p.text, p.segments), text);
}

TEST(CodeGuard, EmptySuffixPlaceholderOneDoesNotSpoilTen) {
  // With no suffix, "P1" is the start of "P10" and "P11".
  std::string text;
  for (int i = 0; i < 12; ++i) text += "<" + std::to_string(i) + "> ";
  const auto p = code_guard::protect(text, guard({"<\\d+>"}, "P", ""));
  EXPECT_EQ(p.text, "P0 P1 P2 P3 P4 P5 P6 P7 P8 P9 P10 P11 ");
  EXPECT_EQ(code_guard::restore(p.text, p.segments), text);
}

TEST(CodeGuard, TextEqualToAPlaceholderIsReplacedToo) {
  const auto p = code_guard::protect("`x` and __0__", guard({"`[^`]+`"}));
  EXPECT_EQ(p.text, "__0__ and __0__");
  EXPECT_EQ(code_guard::restore(p.text, p.segments), "`x` and `x`");
}

TEST(CodeGuard, MultiByteTextAroundSegments) {
  const std::string text = "café `naïve` 日本 `語`";
  const auto p = code_guard::protect(text, guard({"`[^`]+`"}, "⟦", "⟧"));
  EXPECT_EQ(p.text, "café ⟦0⟧ 日本 ⟦1⟧");
  EXPECT_EQ(code_guard::restore(p.text, p.segments), text);
}

// After a cut the search starts again at the top of the rebuilt text, so
// text before the cut can match anew.
TEST(CodeGuard, TextBeforeACutMayMatchOnceItIsCut) {
  struct Row {
    const char* name;
    std::string pattern, prefix, suffix, text, protected_text;
    std::map<std::string, std::string> segments;
  };
  const std::vector<Row> rows{
      // Once " b " is cut out, the backtick before it pairs with the one
      // before "c": the inline code after an empty pair is protected too.
      {"BacktickPairsAcrossTheCut", "`[^`\\n]+`", "<", ">", "a `` b `c d` e", "a <1> e",
       {{"<0>", "` b `"}, {"<1>", "`<0>c d`"}}},
      // \b after the cut looks at the placeholder's last character.
      {"WordBoundaryAfterThePlaceholder", "a|\\bb", "<", ">", "ab", "<0><1>", {{"<0>", "a"}, {"<1>", "b"}}},
      {"NoWordBoundaryAfterThePlaceholder", "\\.|\\bfoo", "__", "__", ".foo", "__0__foo", {{"__0__", "."}}},
      // The new match runs far past the cut.
      {"LongMatchAcrossTheCut", "`[^`]+`", "<", ">", "x `` y `" + std::string(900, 'z') + "` w", "x <1> w",
       {{"<0>", "` y `"}, {"<1>", "`<0>" + std::string(900, 'z') + "`"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto p = code_guard::protect(row.text, guard({row.pattern}, row.prefix, row.suffix));
    EXPECT_EQ(p.text, row.protected_text);
    EXPECT_EQ(p.segments, row.segments);
    EXPECT_EQ(code_guard::restore(p.text, p.segments), row.text);
  }
}

// The protection loop written the plain way, one rebuilt text after
// another and every search from the top, with the same three kinds of
// match passed over (empty, placeholders only, cutting a placeholder).
code_guard::ProtectedText protect_plainly(const std::string& text, const CodeGuardConfig& section) {
  code_guard::ProtectedText result{text, {}};
  std::vector<std::pair<std::size_t, std::size_t>> placeholders;
  std::size_t counter = 0;
  for (const std::string& entry : section.block_patterns) {
    const auto pattern = regex::Pattern::compile(entry);
    if (!pattern) continue;
    std::size_t from = 0;
    while (const auto match = pattern->find(result.text, from)) {
      const std::size_t begin = match->span().begin;
      const std::size_t end = match->span().end;
      bool through = false;
      std::size_t covered = 0;
      for (const auto& [b, e] : placeholders) {
        if (e <= begin || b >= end) continue;
        if (b < begin || e > end) through = true;
        else covered += e - b;
      }
      if (end == begin || through || covered == end - begin) {
        if (begin >= result.text.size()) break;
        char32_t ignored = 0;
        from = begin + text::decode_char(result.text, begin, &ignored);
        continue;
      }
      const std::string placeholder = section.placeholder_prefix + std::to_string(counter++) + section.placeholder_suffix;
      result.segments[placeholder] = result.text.substr(begin, end - begin);
      result.text.replace(begin, end - begin, placeholder);
      std::vector<std::pair<std::size_t, std::size_t>> kept;
      for (const auto& [b, e] : placeholders) {
        if (e <= begin) kept.emplace_back(b, e);
        else if (b >= end) kept.emplace_back(b - (end - begin) + placeholder.size(), e - (end - begin) + placeholder.size());
      }
      kept.emplace_back(begin, begin + placeholder.size());
      placeholders = std::move(kept);
      from = 0;
    }
  }
  return result;
}

// The linear search gives exactly what searching from the top after every
// cut gives, on random texts, including long ones and patterns that match
// placeholders, span them, or look at the character before a cut.
TEST(CodeGuard, SameResultAsSearchingFromTheTopEveryTime) {
  const std::vector<std::string> patterns{
      "`[^`\\n]+`", "`+",        "a|\\bb",     "\\.|\\bfoo", "\\w+",     "_\\d",   "(?s)``.*?``",
      "b*",          "b[^b]*b",   "\\S+",       "[ab]{2,}",     "^a",        "(?m)^b", "a$",
      "ab|b",        "\\bab\\b", "a[^a]*?a",   "(?s)a.*a",     "\\d+",     "`\\w`",  "[^ ]+ [^ ]+"};
  const std::vector<std::pair<std::string, std::string>> affixes{
      {"__", "__"}, {"<", ">"}, {"`", "`"}, {"a", ""}, {"\u27e6tvx", "\u27e7"}, {"P", ""}};
  const std::vector<std::string> pieces{"a", "b", "`", "``", "_", " ", "1", "\n", ".", "foo", "\u00e9", "ab",
                                       std::string(150, 'z')};
  std::mt19937 random(20261216);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const std::size_t length = round % 10 == 0 ? 300 + pick(1200) : pick(40);
    while (text.size() < length) text += pieces[pick(pieces.size())];
    std::vector<std::string> chosen;
    for (std::size_t n = 1 + pick(3); n > 0; --n) chosen.push_back(patterns[pick(patterns.size())]);
    const auto& [prefix, suffix] = affixes[pick(affixes.size())];
    const CodeGuardConfig section = guard(chosen, prefix, suffix);

    const code_guard::ProtectedText fast = code_guard::protect(text, section);
    const code_guard::ProtectedText plain = protect_plainly(text, section);
    ASSERT_EQ(fast.text, plain.text) << "text: " << text << "\npatterns: " << ::testing::PrintToString(chosen)
                                     << " prefix " << prefix << " suffix " << suffix;
    ASSERT_EQ(fast.segments, plain.segments) << "text: " << text;
  }
}

}  // namespace
}  // namespace tavrin

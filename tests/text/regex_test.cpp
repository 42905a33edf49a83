#include "text/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tavrin::regex {
namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

Spans all_spans(const Pattern& p, std::string_view text) {
  Spans out;
  for (const Match& m : p.find_all(text)) out.emplace_back(m.span().begin, m.span().end);
  return out;
}

Pattern must_compile(std::string_view pattern, bool case_insensitive = false) {
  std::optional<Pattern> p = Pattern::compile(pattern, case_insensitive);
  EXPECT_TRUE(p.has_value()) << "does not compile: " << pattern;
  if (!p) return *Pattern::compile("(?!)");
  return std::move(*p);
}

// Constructs outside the dialect fail to compile, wherever they stand; the
// same characters escaped, quoted or inside a class are ordinary text.
TEST(RegexCompile, RefusesWhatTheDialectLacks) {
  const std::vector<std::string> refused = {
      "(?=a)",      "a(?!b)",      "(?<=a)b",     "(?<!a)b",    "(a)\\1",       "\\9",         "(?<n>a)\\k<n>",
      "\\k'n'",     "\\k{n}",      "(a)\\g1",     "(a)\\g{-1}", "(?P=n)",       "(?>a)",       "a*+",
      "a++",        "a?+",         "a{2}+",       "a{2,}+",     "(a)++",        "[ab]*+",      "(?R)",
      "(a)(?1)",    "(?+1)(a)",    "(?&n)",       "(?P>n)",     "(?(1)a|b)",    "a\\Kb",       "(?C1)a",
      "(*FAIL)",    "(*UTF)a",     "(?|(a)|(b))", "a\\C",       "(?-u:a)",      "(?R)a",       "(?n)a",
      "[a&&b]",     "[[a]]",       "(?<a>x)(?<a>y)", "(a",      "a)",           "[a",          "\\p{NoSuchThing}",
      "\\b{middle}",
  };
  for (const std::string& p : refused) EXPECT_FALSE(Pattern::compile(p).has_value()) << p;

  const std::vector<std::pair<std::string, std::string>> literal = {
      {"\\(\\?=a\\)", "(?=a)"}, {"[(?=)]+", "(?=)"}, {"\\Q(?=a)\\1\\E", "(?=a)\\1"}, {"a\\+\\+", "a++"},
      {"[*+]+", "*+"},          {"\\x{2b}+", "++"},  {"(?x) a \\# b # (?=c) \\1", "a#b"},
  };
  for (const auto& [p, text] : literal) {
    const Pattern pattern = must_compile(p);
    const std::optional<Match> m = pattern.find(text);
    ASSERT_TRUE(m.has_value()) << p;
    EXPECT_EQ(m->span().begin, 0u) << p;
    EXPECT_EQ(m->span().end, text.size()) << p;
  }
}

struct ClassRow {
  const char* pattern;
  std::string text;
  Spans expected;
};

// Word characters are letters, decimal digits, combining marks and
// connector punctuation; white space is the White_Space property.
TEST(RegexClasses, FollowTheDialectsDefinitions) {
  const std::vector<ClassRow> rows = {
      {"\\w+", "e\xCC\x81\xE2\x80\xBF" "x", {{0, 7}}},   // é as e + U+0301, ‿ (U+203F)
      {"\\w", "\xC2\xB2", {}},                           // ² is a number but not a digit
      {"\\W", "\xC2\xB2", {{0, 2}}},
      {"[\\w-]+", "ab-c\xCC\x81 d", {{0, 6}, {7, 8}}},
      {"[^\\W\\d]+", "ab1c", {{0, 2}, {3, 4}}},          // word characters but not digits
      {"[\\W]+", "a, b", {{1, 3}}},
      {"[^\\s\\w]+", "a, b!", {{1, 2}, {4, 5}}},
      {"[a\\W]+", "ab, a", {{0, 1}, {2, 5}}},
      {"\\s", "\xC2\x85", {{0, 2}}},                     // NEL is White_Space
      {"\\S", "\xC2\x85", {}},
      {"[\\S]+", "a\xC2\x85" "b", {{0, 1}, {3, 4}}},
      {"\\d+", "\xD9\xA3" "4", {{0, 3}}},                // Arabic-Indic three, then 4
      {"[[:alpha:]]+", "a\xC3\xA9Z", {{0, 1}, {3, 4}}},  // POSIX classes stay ASCII
      {"[[:^alpha:]]+", "a\xC3\xA9Z", {{1, 3}}},
      {"\\p{Letter}+", "a\xC3\xA9" "1", {{0, 3}}},       // long property names
      {"\\P{Cased_Letter}+", "a1b", {{1, 2}}},
      {"(?i)\\p{Lu}+", "aB", {{0, 2}}},                  // case-insensitive properties
      // \b: a combining mark continues a word, so no boundary inside "é".
      {"\\b", "e\xCC\x81 x", {{0, 0}, {3, 3}, {4, 4}, {5, 5}}},
      {"\\B", "ab", {{1, 1}}},
      {"\\b{start}\\w", "ab cd", {{0, 1}, {3, 4}}},
      {"\\w\\>", "ab cd", {{1, 2}, {4, 5}}},
  };
  for (const ClassRow& row : rows) {
    const Pattern p = must_compile(row.pattern);
    EXPECT_EQ(all_spans(p, row.text), row.expected) << row.pattern << " on " << testing::PrintToString(row.text);
  }
}

TEST(RegexAnchorsAndFlags, MatchTheDialectsDefaults) {
  const std::vector<ClassRow> rows = {
      {"a$", "a\n", {}},
      {"(?m)a$", "a\n", {{0, 1}}},
      {"^b", "a\nb", {}},
      {"(?m)^", "a\n", {{0, 0}, {2, 2}}},  // also after a newline that ends the text
      {"a.b", "a\nb a\rb", {{4, 7}}},
      {"(?s)a.b", "a\nb", {{0, 3}}},
      {"(?i)k", "\xE2\x84\xAA", {{0, 3}}},   // Kelvin sign
      {"(?i)\xC3\x9F", "ss", {}},            // simple folding: ß is not ss
      {"(?i)\xC3\x9F", "\xE1\xBA\x9E", {{0, 3}}},
      {"(?i:a)b", "ABAb", {{2, 4}}},
      {"^*a", "a", {{0, 1}}},                // a repeated anchor is allowed
  };
  for (const ClassRow& row : rows) {
    const Pattern p = must_compile(row.pattern);
    EXPECT_EQ(all_spans(p, row.text), row.expected) << row.pattern << " on " << testing::PrintToString(row.text);
  }
  const Pattern p = must_compile("abc", true);
  EXPECT_EQ(all_spans(p, "xABCabc"), (Spans{{1, 4}, {4, 7}}));
}

TEST(RegexFind, StartsAtAnOffsetAndNeverInsideACharacter) {
  const Pattern p = must_compile("x|");
  const std::string text = "\xC3\xA9x";  // é x
  std::optional<Match> m = p.find(text, 1);  // inside é: moves on to 2
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->span().begin, 2u);
  EXPECT_EQ(m->span().end, 3u);
  EXPECT_FALSE(p.find(text, 4).has_value());
  EXPECT_TRUE(p.find(text, 3).has_value());  // the empty match at the very end

  // \b looks at the character before the start offset.
  const Pattern word = must_compile("\\bb");
  EXPECT_FALSE(word.find("ab", 1).has_value());
}

// A search of a text that may go on: an attempt that needs to look past
// the end is reported undecided at its start, before any complete match
// it could still find; attempts that fail within the text are skipped.
TEST(RegexFindOpen, ReportsTheFirstAttemptThatNeedsMoreText) {
  struct Row {
    const char* pattern;
    const char* text;
    std::size_t start;
    std::optional<OpenMatch> expected;
  };
  const auto match = [](std::size_t b, std::size_t e) { return OpenMatch{false, Span{b, e}}; };
  const auto undecided = [](std::size_t b, std::size_t e) { return OpenMatch{true, Span{b, e}}; };
  const std::vector<Row> rows{
      {"abc", "xxabcx", 0, match(2, 5)},
      {"abc", "xxab", 0, undecided(2, 4)},
      {"abc", "xxaz", 0, std::nullopt},
      {"`[^`\\n]+`", "a `` b", 0, undecided(3, 6)},   // the attempt at the first backtick fails at once
      {"`[^`\\n]+`|x", "a `x", 0, undecided(2, 4)},   // not the later complete match of x
      {"a+", "baa", 0, undecided(1, 3)},                // greedy: more a's may follow
      {"a+?", "baa", 0, match(1, 2)},
      {"cat$", "the cat", 0, undecided(4, 7)},          // the end of this text is not the end
      {"\\bfoo\\b", "a foo", 0, undecided(2, 5)},
      {"\\bfoo\\b", "a foo bar", 0, match(2, 5)},
      {"", "abc", 1, match(1, 1)},
      {"é", "aéé", 2, match(3, 5)},                     // a start inside a character moves on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " on " + row.text);
    const Pattern p = must_compile(row.pattern);
    const std::optional<OpenMatch> got = p.find_open(row.text, row.start);
    ASSERT_EQ(got.has_value(), row.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->undecided, row.expected->undecided);
    EXPECT_EQ(got->span.begin, row.expected->span.begin);
    EXPECT_EQ(got->span.end, row.expected->span.end);
  }
}

TEST(RegexFindAll, SkipsAnEmptyMatchRightAfterTheLastOne) {
  EXPECT_EQ(all_spans(must_compile("b|"), "abc"), (Spans{{0, 0}, {1, 2}, {3, 3}}));
  EXPECT_EQ(all_spans(must_compile("a*?"), "aa"), (Spans{{0, 0}, {1, 1}, {2, 2}}));
  // Empty matches step over whole characters.
  EXPECT_EQ(all_spans(must_compile(""), "\xC3\xA9\xE2\x82\xAC"), (Spans{{0, 0}, {2, 2}, {5, 5}}));
}

TEST(RegexCaptures, KeepTheLastIterationThatMatchedSomething) {
  // An extra empty iteration does not replace the captures of the last one.
  const Pattern p = must_compile("(a*)*");
  const std::optional<Match> m = p.find("aa");
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->groups.size(), 2u);
  ASSERT_TRUE(m->groups[1].has_value());
  EXPECT_EQ(m->groups[1]->begin, 0u);
  EXPECT_EQ(m->groups[1]->end, 2u);

  // Named groups count like any other, in order of their opening bracket.
  const Pattern named = must_compile("(?P<x>a)(?<y>b)?(c)");
  const std::optional<Match> n = named.find("ac");
  ASSERT_TRUE(n.has_value());
  ASSERT_EQ(n->groups.size(), 4u);
  EXPECT_TRUE(n->groups[1].has_value());
  EXPECT_FALSE(n->groups[2].has_value());
  ASSERT_TRUE(n->groups[3].has_value());
  EXPECT_EQ(n->groups[3]->begin, 1u);
}

TEST(RegexReplace, LiteralOrGroupOne) {
  const Pattern p = must_compile("(a)|b");
  EXPECT_EQ(p.replace_all("abc", "$1", Substitution::group1), "ac");
  EXPECT_EQ(p.replace_all("abc", "$1"), "$1$1c");  // literal: written as is
  EXPECT_EQ(p.replace_first("cab", "<$1>"), "c<$1>b");
  EXPECT_EQ(p.replace_first("cba", "$1", Substitution::group1), "ca");
  EXPECT_EQ(p.replace_all("xyz", "-"), "xyz");
  const Pattern no_groups = must_compile("o");
  EXPECT_EQ(no_groups.replace_all("foo", "$1", Substitution::group1), "f");
  const Pattern empty = must_compile("");
  EXPECT_EQ(empty.replace_all("\xC3\xA9" "a", "-"), "-\xC3\xA9-a-");
}

TEST(RegexEscape, EveryCharacterMatchesItself) {
  const std::string text = "a\\.+*?()|[]{}^$#&-~ b\xC3\xA9\n/\"'";
  const std::string escaped = escape(text);
  EXPECT_EQ(escape("a.b-c"), "a\\.b\\-c");
  for (bool ci : {false, true}) {
    const Pattern p = must_compile(escaped, ci);
    EXPECT_EQ(all_spans(p, "x" + text + "x"), (Spans{{1, 1 + text.size()}}));
  }
}

TEST(RegexLimits, RunawayBacktrackingIsNoMatchNotAHang) {
  // Exponential backtracking; a class at the end keeps PCRE2 from ruling
  // the text out early by a required character.
  const Pattern p = must_compile("(x+x+)+[yz]");
  const std::string text(40, 'x');
  EXPECT_FALSE(p.find(text).has_value());
  EXPECT_TRUE(p.find_all(text).empty());
  EXPECT_EQ(p.replace_all(text, "-"), text);
  // The same pattern still matches where the search is short.
  EXPECT_TRUE(p.find(text + "y").has_value());
}

// "Any character" repeated over a long text, as the protecting patterns
// write it ("(?s:.)" and "[\s\S]", greedy, lazy or bounded), matches to the
// end however long the text is: it must not run out of match stack.
TEST(RegexLimits, AnyCharacterRunsOverALongText) {
  std::string text = "fix:\n";
  for (int i = 0; text.size() < 3'000'000; ++i) text += i % 9 == 0 ? "\u00e9t\u00e9 line\n" : "plain words ";
  text += "plain words";
  for (const char* source : {"fix:\n(?s:.)+", "fix:\n(?s:.)*", "fix:\n(?s:.)*?$", "fix:\n[\\s\\S]+", "(?s:.)*words ?$"}) {
    const std::optional<Match> m = must_compile(source).find(text);
    ASSERT_TRUE(m.has_value()) << source;
    EXPECT_EQ(m->span().end, text.size()) << source;
  }
  const Pattern bounded = must_compile("fix:(?s:.){0,2000}?line");
  ASSERT_TRUE(bounded.find(text).has_value());
  EXPECT_EQ(bounded.find(text)->span().begin, 0U);
}

TEST(RegexInput, IllFormedUtf8IsSearchedWithoutHarm) {
  const Pattern p = must_compile("b.");
  const std::string text = "\xFF" "bc\xE2\x82" "b\xC3";
  EXPECT_EQ(all_spans(p, text), (Spans{{1, 3}}));
  EXPECT_EQ(all_spans(must_compile(""), "\xFF" "a"), (Spans{{0, 0}, {1, 1}, {2, 2}}));
}

// Compiled code is kept by source and shared: the case flag is part of the
// source, a pattern outlives the cache starting over, and threads may
// compile and search with the same pattern at once (both kinds of search).
TEST(RegexCompiledCode, SharedBySourceSafelyAcrossThreadsAndTurnover) {
  const Pattern exact = must_compile("foo");
  const Pattern caseless = must_compile("foo", true);
  EXPECT_FALSE(exact.matches("FOO"));
  EXPECT_TRUE(caseless.matches("FOO"));
  EXPECT_FALSE(Pattern::compile("(?=a)").has_value());
  EXPECT_FALSE(Pattern::compile("(?=a)").has_value());  // refused again, not served from the cache

  const Pattern held = must_compile("(?i)\\bcode(block)?\\b");
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(Pattern::compile("x" + std::to_string(i)).has_value());
  EXPECT_EQ(all_spans(held, "A codeblock, a CODE."), (Spans{{2, 11}, {15, 19}}));

  const std::string text = std::string(2000, 'z') + " CODE codeblock cod";
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (std::size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&wrong, &text, t] {
      for (int round = 0; round < 200; ++round) {
        const std::optional<Pattern> p = Pattern::compile("(?i)\\bcode(block)?\\b");
        const std::optional<OpenMatch> open = p ? p->find_open(text, 2010) : std::nullopt;
        if (!p || p->find_all(text).size() != 2 || !open || !open->undecided || open->span.begin != 2016) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tavrin::regex

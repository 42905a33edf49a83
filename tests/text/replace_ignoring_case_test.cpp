#include "text/replace_ignoring_case.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/unicode_text.h"

namespace tavrin::text {
namespace {

// The procedure exactly as it is defined: the rest is lower-cased anew after
// every occurrence. Quadratic, but obviously right; the real one must agree.
std::string replace_step_by_step(std::string_view text, std::string_view phrase, std::string_view replacement) {
  if (phrase.empty()) return std::string(text);
  const std::string needle = to_lower(phrase);
  std::string result;
  std::string_view rest = text;
  for (;;) {
    const LowerCaseForm form = lower_case_form(rest);
    const std::size_t found = form.text.find(needle);
    if (found == std::string::npos) break;
    const std::size_t begin = form.origin[found];
    std::size_t end = form.origin[found + needle.size() - 1];
    char32_t c = 0;
    end += decode_char(rest, end, &c);
    result.append(rest.substr(0, begin));
    result.append(replacement);
    rest.remove_prefix(end);
  }
  result.append(rest);
  return result;
}

struct Row {
  const char* name;
  std::string text;
  std::string phrase;
  std::string replacement;
  std::string expected;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ReplaceIgnoringCaseTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReplaceIgnoringCaseTest, GivesTheResultOfTheDefinition) {
  const Row& row = GetParam();
  EXPECT_EQ(replace_ignoring_case(row.text, row.phrase, row.replacement), row.expected);
  EXPECT_EQ(replace_step_by_step(row.text, row.phrase, row.replacement), row.expected);
}

const std::string kDottedI = "\xC4\xB0";           // U+0130, lower-cases to "i" + U+0307
const std::string kDotAbove = "\xCC\x87";          // U+0307
const std::string kSigma = "\xCE\xA3";             // Σ
const std::string kSmallSigma = "\xCF\x83";        // σ
const std::string kFinalSigma = "\xCF\x82";        // ς
const std::string kAlpha = "\xCE\x91";             // Α

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplaceIgnoringCaseTest,
    ::testing::Values(
        Row{"ascii_example", "Please HELP me, please", "please ", "", "HELP me, please"},
        Row{"ascii_every_case", "Kind regards, KIND REGARDS, kInD rEgArDs", "kind regards", "KR", "KR, KR, KR"},
        Row{"no_occurrence", "Hello", "bye", "x", "Hello"},
        Row{"phrase_empty", "Hello", "", "x", "Hello"},
        Row{"text_empty", "", "a", "x", ""},
        Row{"replacement_keeps_its_case", "HELLO there", "hello", "hi", "hi there"},
        Row{"replacement_not_searched_again", "aba", "a", "aa", "aabaa"},
        Row{"overlapping_candidates", "aaaa", "aa", "X", "XX"},
        Row{"overlapping_odd", "aaa", "aa", "X", "Xa"},
        Row{"matches_inside_words", "unhelpful", "HELP", "-", "un-ful"},
        Row{"phrase_with_pattern_characters", "a.*b A.*B", ".*", "", "ab AB"},
        // The lower-case form is one byte longer than the original before the
        // match, so offsets must go through the map.
        Row{"dotted_i_before_match", kDottedI + "stanbul ABC def", "abc", "X", kDottedI + "stanbul X def"},
        Row{"dotted_i_inside_match", "x" + kDottedI + "y", "X" + kDottedI + "Y", "-", "-"},
        Row{"dotted_i_matched_by_its_lower_form", "a" + kDottedI + "b", "i" + kDotAbove, "-", "a-b"},
        // A match that covers only part of one character's lower-case form
        // takes the whole character.
        Row{"match_ends_inside_expansion", "a" + kDottedI + "b", "ai", "-", "-b"},
        Row{"match_starts_inside_expansion", "a" + kDottedI + "b", kDotAbove + "b", "-", "a-"},
        // "ΑΣΣ" lower-cases to "ασς"; once the first Σ is replaced, the rest
        // "Σ" lower-cases to "σ" on its own, so it matches too.
        Row{"final_sigma_at_start_of_rest", kAlpha + kSigma + kSigma, kSmallSigma, "-", kAlpha + "--"},
        Row{"final_sigma_after_case_ignorable", kAlpha + kSigma + "'" + kSigma, kSmallSigma, "-", kAlpha + "-'-"},
        Row{"final_sigma_phrase", kAlpha + kSigma + " " + kAlpha + kSigma, kFinalSigma, "-",
            kAlpha + "- " + kAlpha + "-"},
        Row{"final_sigma_lost_at_start_of_rest", kAlpha + "B" + kSigma, kAlpha + "b", "", kSigma},
        Row{"sharp_s_is_not_ss", "Stra\xC3\x9F" "e STRASSE", "SS", "-", "Stra\xC3\x9F" "e STRA-E"},
        Row{"capital_sharp_s_matches_sharp_s", "Stra\xC3\x9F" "e", "\xE1\xBA\x9E", "ss", "Strasse"},
        Row{"ill_formed_bytes_survive", "\xFF" "AB\xFE" "ab", "b", "_", "\xFF" "A_\xFE" "a_"}),
    [](const auto& info) { return std::string(info.param.name); });

// Random texts over an alphabet rich in context-dependent and length-changing
// characters, compared with the step-by-step definition.
TEST(ReplaceIgnoringCase, AgreesWithTheDefinitionOnRandomTexts) {
  const std::vector<std::string> alphabet = {"a", "A", "b", " ", "'", kSigma, kSmallSigma, kFinalSigma, kAlpha,
                                             kDottedI, "i", kDotAbove, "\xC3\x9F", "\xE1\xBA\x9E", "\xCC\x81"};
  std::mt19937 rng(20261215);
  auto random_text = [&](std::size_t max_len) {
    std::string s;
    const std::size_t n = rng() % (max_len + 1);
    for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string text = random_text(14);
    std::string phrase = random_text(3);
    if (phrase.empty()) phrase = kSigma;
    ASSERT_EQ(replace_ignoring_case(text, phrase, "<>"), replace_step_by_step(text, phrase, "<>"))
        << "text " << testing::PrintToString(text) << " phrase " << testing::PrintToString(phrase);
  }
}

// Many occurrences in a long text: finishes in linear time (a quadratic
// implementation would take minutes here, which the test time-out catches).
TEST(ReplaceIgnoringCase, HandlesAMillionOccurrences) {
  std::string text;
  for (int i = 0; i < 1000000; ++i) text += "'";
  text += kSigma;
  const std::string out = replace_ignoring_case(text, "'", "");
  EXPECT_EQ(out, kSigma);
}

}  // namespace
}  // namespace tavrin::text

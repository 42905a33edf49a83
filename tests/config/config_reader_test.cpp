// The config.json reader: a complete file loads into every field; each kind
// of fault gives its whole message, description and position, compared as
// one string.
#include "config/config_reader.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config_fixture.h"

namespace tavrin {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::edited;
using testing::kValidConfig;
using testing::replaced_lines;

// Checks parse_config by feeding it kValidConfig, whole or edited, as well as a few tiny
// documents. Successful loads are inspected field by field, while failures are rows of a table
// from error_cases, each run as its own test through ConfigReaderError. Many expected line numbers
// rest on the fixture's layout, so a line added there shifts the positions below it. This helper
// folds a result into one string, "(loaded)" or the error message, so that a failed comparison
// shows why the load was refused.
std::string message_of(const std::string& text) {
  const ConfigParseResult r = parse_config(text);
  return r.ok() ? "(loaded)" : r.error.message();
}

// Samples fields from all the sections, and covers each kind of value: strings, booleans, unsigned
// numbers, string lists and lists of pairs. A field wired to the wrong key would show up here as a
// wrong value.
TEST(ConfigReader, CompleteFileFillsEveryRecord) {
  const ConfigParseResult r = parse_config(kValidConfig);
  // Stops the test on a failed load, since the next line dereferences the config.
  ASSERT_TRUE(r.ok()) << r.error.message();
  const Config& c = *r.config;
  EXPECT_EQ(c.version, "1.0");
  EXPECT_EQ(c.app_name, "Tavrin");
  EXPECT_THAT(c.pipeline.enabled_stages, ElementsAre("filler_remover", "phrase_shortener", "telegraph"));
  EXPECT_FALSE(c.pipeline.spell_correction);
  EXPECT_TRUE(c.pipeline.show_diff);
  EXPECT_THAT(c.filler_remover.greeting_phrases, ElementsAre("hi", "hello"));
  EXPECT_TRUE(c.filler_remover.strip_greeting_addressee);
  EXPECT_THAT(c.filler_remover.aggression_softeners, ElementsAre("kindly"));
  EXPECT_THAT(c.phrase_shortener.replacements,
              ElementsAre(Pair{"in order to", "to"}, Pair{"due to the fact that", "because"}));
  EXPECT_THAT(c.nlp_cleaner.expletive_constructions, ElementsAre(Pair{"there is a", "a"}));
  EXPECT_TRUE(c.rule_engine.paired_adjective_rule.enabled);
  EXPECT_EQ(c.rule_engine.paired_adjective_rule.conjunction, "and");
  EXPECT_EQ(c.rule_engine.paired_adjective_rule.keep, "first");
  EXPECT_THAT(c.rule_engine.paired_adjective_rule.common_pairs, ElementsAre(Pair{"each and every", "every"}));
  // The two optional fields, absent in the fixture's adverb rule.
  EXPECT_FALSE(c.rule_engine.paired_adverb_rule.enabled);
  // An absent optional field loads as an empty string and raises no error, unlike the required
  // fields in the error table.
  EXPECT_EQ(c.rule_engine.paired_adverb_rule.conjunction, "");
  EXPECT_EQ(c.rule_engine.paired_adverb_rule.keep, "");
  EXPECT_THAT(c.rule_engine.paired_adverb_rule.common_pairs, IsEmpty());
  EXPECT_THAT(c.rule_engine.question_to_imperative.patterns, ElementsAre(Pair{"can you", ""}));
  // The fixture is a raw string, so its JSON really holds two backslashes. The reader decodes them
  // to one, and the C++ literal here spells that same three-character pattern.
  EXPECT_THAT(c.context_stripper.keep_if_contains, ElementsAre("\\d+"));
  EXPECT_THAT(c.telegraph.markdown_patterns, ElementsAre("\\*\\*(.+?)\\*\\*"));
  EXPECT_TRUE(c.telegraph.article_removal_enabled);
  EXPECT_THAT(c.telegraph.stopwords_extended, ElementsAre("just"));
  EXPECT_EQ(c.spell_corrector.skip_tokens_shorter_than, 3u);
  EXPECT_EQ(c.whitespace_cleaner.max_consecutive_newlines, 2u);
  EXPECT_TRUE(c.whitespace_cleaner.remove_trailing_spaces_per_line);
  EXPECT_EQ(c.memory.db_path, "memory.db");
  EXPECT_EQ(c.memory.session_timeout_minutes, 30u);
  EXPECT_EQ(c.memory.max_context_entries, 50u);
  // Escapes decoded, a surrogate pair into one character.
  EXPECT_THAT(c.memory.signal_phrases, ElementsAre("remember \xC3\xA9\n", "\xF0\x9F\x98\x80"));
  EXPECT_THAT(c.code_guard.block_patterns, ElementsAre("```[\\s\\S]*?```"));
  EXPECT_EQ(c.code_guard.placeholder_prefix, "__CODE_");
  EXPECT_EQ(c.code_guard.placeholder_suffix, "__");
}

// "Version" with a capital must count as unknown and not as a second "version". The nested
// "version" and the repeated "a" lie inside a skipped value, so neither is reported as a duplicate
// or as a wrong type.
TEST(ConfigReader, UnknownKeysAreSkippedWhateverTheyHold) {
  // Unknown keys at the top and in a section, a differently cased field
  // name, and a skipped value that itself repeats field names and keys.
  std::string text = edited(R"("version": "1.0",)",
                            R"("Version": 7, "version": "1.0", "extra": {"version": [1, {"a": null, "a": []}]},)");
  // Passing text as the last argument builds on the first edit; the default would start again from
  // the unedited fixture.
  text = edited(R"("show_diff": true)", R"("show_diff": true, "comment": [[[["deep"]]]], "note": -2.5e3)", text);
  const ConfigParseResult r = parse_config(text);
  ASSERT_TRUE(r.ok()) << r.error.message();
  EXPECT_EQ(r.config->version, "1.0");
  EXPECT_TRUE(r.config->pipeline.show_diff);
}

// A record may be a JSON array whose values follow the order of its fields. The test does this for
// a top-level section with several fields, a nested record and a record with a single field.
TEST(ConfigReader, RecordsMayBeWrittenAsArraysOfTheirFields) {
  std::string text(kValidConfig);
  // code_guard is the last section, so there is no following key for replaced_lines to stop at.
  // The text is cut at its key instead, and the new tail must supply the closing brace of the
  // whole object.
  text = text.substr(0, text.find("  \"code_guard\": ")) + "  \"code_guard\": [[\"x+\"], \"<\", \">\"]\n}\n";
  // In an array the optional fields need their places too: keep is given as an empty string so
  // that the pairs stay fourth.
  text = replaced_lines("paired_adjective_rule", "paired_adverb_rule",
                        "    \"paired_adjective_rule\": [true, \"and\", \"\", [[\"a\", \"b\"]]],\n", text);
  // Three levels of brackets: the outer is the record, the middle its only field, the list of
  // replacements, and the inner one pair.
  text = replaced_lines("phrase_shortener", "nlp_cleaner", "  \"phrase_shortener\": [[[\"p\", \"q\"]]],\n", text);
  const ConfigParseResult r = parse_config(text);
  ASSERT_TRUE(r.ok()) << r.error.message();
  EXPECT_THAT(r.config->code_guard.block_patterns, ElementsAre("x+"));
  EXPECT_EQ(r.config->code_guard.placeholder_prefix, "<");
  EXPECT_EQ(r.config->code_guard.placeholder_suffix, ">");
  EXPECT_TRUE(r.config->rule_engine.paired_adjective_rule.enabled);
  EXPECT_EQ(r.config->rule_engine.paired_adjective_rule.conjunction, "and");
  EXPECT_THAT(r.config->rule_engine.paired_adjective_rule.common_pairs, ElementsAre(Pair{"a", "b"}));
  EXPECT_THAT(r.config->phrase_shortener.replacements, ElementsAre(Pair{"p", "q"}));
}

// The value is 2^64 - 1, the largest that fits in 64 bits. The UnsignedAboveRange case takes the
// next number up and must fail, so the two together pin the limit from both sides.
TEST(ConfigReader, UnsignedIntegersReachTheTopOfTheirRange) {
  const ConfigParseResult r = parse_config(
      edited(R"("max_consecutive_newlines": 2,)", R"("max_consecutive_newlines": 18446744073709551615,)"));
  ASSERT_TRUE(r.ok()) << r.error.message();
  EXPECT_EQ(r.config->whitespace_cleaner.max_consecutive_newlines, 18446744073709551615u);
}

// Covers all four JSON whitespace characters. The cases GarbageAfterObject, SecondObject and
// NulByteAfterObject are the counterpart and must be refused.
TEST(ConfigReader, OnlyWhitespaceMayFollowTheObject) {
  EXPECT_EQ(message_of(std::string(kValidConfig) + " \t\r\n\n"), "(loaded)");
}

// One row of the error table: an input and the complete message it must give. The name becomes
// part of the test's name, so it must be unique and use only letters and digits.
struct ErrorCase {
  const char* name;
  std::string text;
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be
// described by a dump of the struct's bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Builds the table of faulty inputs. For a scalar of the wrong type the expected column is that of
// its last byte: in the line with "show_diff": 1 the digit is byte 18, and a quoted "true" in
// place of a boolean is reported at its closing quote. A wrong length is reported at the closing
// bracket, once all elements have been counted. Where a case renames a key, as with "memory_old",
// the original object stays behind as an unknown value and the rest of the file remains well
// formed.
std::vector<ErrorCase> error_cases() {
  const std::string mcn = R"("max_consecutive_newlines": 2,)";
  // Takes the value as raw JSON text rather than a number, so that fractions, exponents, quoted
  // digits and values beyond 64 bits can all be written.
  const auto with_mcn = [&](const char* value) {
    return edited(mcn, std::string(R"("max_consecutive_newlines": )") + value + ",");
  };
  const std::string without_memory = replaced_lines("memory", "code_guard", "");
  return {
      // Required fields, checked in table order at the closing brace.
      {"EmptyObject", "{}", "missing field `version` at line 1 column 2"},
      {"MissingUnconsultedSection", without_memory, "missing field `memory` at line 79 column 1"},
      {"MisspeltKeyLeavesFieldMissing", edited(R"("enabled_stages":)", R"("enabled_stagess":)"),
       "missing field `enabled_stages` at line 9 column 3"},
      {"FirstErrorInFileOrderWins", edited(R"("show_diff": true)", R"("show_diff": 1)", without_memory),
       "invalid type: integer `1`, expected a boolean at line 8 column 18"},

      // Duplicates.
      {"DuplicateFieldInTelegraph",
       edited(R"("weak_adverbs": ["very"],)", "\"weak_adverbs\": [\"very\"],\n    \"weak_adverbs\": [],"),
       "duplicate field `weak_adverbs` at line 57 column 18"},

      // Wrong JSON types and null.
      {"StringTrueForBoolean",
       edited("\"enabled\": false,\n      \"common_pairs\": []", "\"enabled\": \"true\",\n      \"common_pairs\": []"),
       "invalid type: string \"true\", expected a boolean at line 34 column 23"},
      {"IntegerForBoolean", edited(R"("show_diff": true)", R"("show_diff": 1)"),
       "invalid type: integer `1`, expected a boolean at line 8 column 18"},
      {"FoundStringIsEscaped", edited(R"("show_diff": true)", R"("show_diff": "a\"b\n\t")"),
       "invalid type: string \"a\\\"b\\n\\t\", expected a boolean at line 8 column 27"},
      {"IntegerForString", edited(R"("db_path": "memory.db")", R"("db_path": 7)"),
       "invalid type: integer `7`, expected a string at line 76 column 16"},
      {"NullForList", edited(R"("context_keys": ["project"])", R"("context_keys": null)"),
       "invalid type: null, expected a sequence at line 80 column 24"},
      {"IntegerInStringList", edited(R"(["very"])", R"(["very", 1])"),
       "invalid type: integer `1`, expected a string at line 56 column 30"},
      {"MapForPairList",
       edited(R"("replacements": [["in order to", "to"], ["due to the fact that", "because"]])",
              R"("replacements": {"a": "b"})"),
       "invalid type: map, expected a sequence at line 20 column 21"},
      {"StringForPair", edited(R"([["there is a", "a"]])", R"(["a"])"),
       "invalid type: string \"a\", expected an array of length 2 at line 24 column 35"},
      {"StringForRecord", edited(R"("memory": {)", R"("memory": "none", "memory_old": {)"),
       "invalid type: string \"none\", expected struct MemoryConfig at line 74 column 18"},
      {"NullForRecord", edited(R"("pipeline": {)", R"("pipeline": null, "pipeline_old": {)"),
       "invalid type: null, expected struct PipelineConfig at line 4 column 18"},
      {"BooleanAtTopLevel", "true", "invalid type: boolean `true`, expected struct Config at line 1 column 4"},

      // Pairs: exactly two strings.
      {"PairOfOne", edited(R"([["in order to", "to"],)", R"([["in order to"],)"),
       "invalid length 1, expected an array of length 2 at line 20 column 36"},
      {"PairOfThree", edited(R"([["in order to", "to"],)", R"([["in order to", "to", "so as to"],)"),
       "invalid length 3, expected an array of length 2 at line 20 column 54"},

      // Records written as arrays: one value per field, typed by position.
      {"RecordArrayTooShort",
       replaced_lines("whitespace_cleaner", "memory", "  \"whitespace_cleaner\": [true, true, true, 2],\n"),
       "invalid length 4, expected struct WhitespaceCleanerConfig with 5 elements at line 67 column 45"},
      {"RecordArrayTooLong",
       replaced_lines("whitespace_cleaner", "memory",
                      "  \"whitespace_cleaner\": [true, true, true, 2, true, false],\n"),
       "invalid length 6, expected struct WhitespaceCleanerConfig with 5 elements at line 67 column 58"},
      {"RecordArrayOfOneField", replaced_lines("phrase_shortener", "nlp_cleaner", "  \"phrase_shortener\": [],\n"),
       "invalid length 0, expected struct PhraseShortenerConfig with 1 element at line 19 column 24"},
      {"RecordArrayValueTypedByPosition",
       replaced_lines("paired_adjective_rule", "paired_adverb_rule",
                      "    \"paired_adjective_rule\": [true, 5, \"first\", []],\n"),
       "invalid type: integer `5`, expected a string at line 27 column 37"},
      {"EmptyArrayAtTopLevel", "[]", "invalid length 0, expected struct Config with 13 elements at line 1 column 2"},

      // Unsigned integers: whole, not negative, within 64 bits.
      {"UnsignedWithFraction", with_mcn("2.0"),
       "invalid type: floating point `2.0`, expected usize at line 71 column 35"},
      {"UnsignedWithExponent", with_mcn("1e2"),
       "invalid type: floating point `100.0`, expected usize at line 71 column 35"},
      {"UnsignedNegative", with_mcn("-1"), "invalid value: integer `-1`, expected usize at line 71 column 34"},
      // Still a whole negative number, though too large for any signed integer.
      {"UnsignedNegativeBeyondSignedRange", with_mcn("-99999999999999999999"),
       "invalid value: integer `-99999999999999999999`, expected usize at line 71 column 53"},
      {"UnsignedNegativeWithFraction", with_mcn("-1.5"),
       "invalid type: floating point `-1.5`, expected usize at line 71 column 36"},
      {"UnsignedAsString", with_mcn("\"2\""), "invalid type: string \"2\", expected usize at line 71 column 35"},
      {"UnsignedAboveRange", with_mcn("18446744073709551616"),
       "invalid type: floating point `18446744073709552000.0`, expected usize at line 71 column 52"},
      {"U64Negative", edited(R"("session_timeout_minutes": 30)", R"("session_timeout_minutes": -5)"),
       "invalid value: integer `-5`, expected u64 at line 77 column 33"},

      // Syntax and encoding.
      {"TrailingCommaInObject", edited("\"placeholder_suffix\": \"__\"\n", "\"placeholder_suffix\": \"__\",\n"),
       "trailing comma at line 87 column 3"},
      {"InvalidJsonInUnknownValue", edited(R"("version": "1.0",)", R"("extra": [1, 2,], "version": "1.0",)"),
       "trailing comma at line 2 column 18"},
      {"MissingComma", edited(R"("version": "1.0",)", R"("version": "1.0")"),
       "expected `,` or `}` at line 3 column 3"},
      {"ByteOrderMark", "\xEF\xBB\xBF" + std::string(kValidConfig), "expected value at line 1 column 1"},
      {"InvalidUtf8InString", edited(R"("Tavrin")", "\"Tav\xFFrin\""), "invalid UTF-8 in string at line 3 column 19"},
      {"LoneLowSurrogateEscape", edited(R"("version": "1.0",)", R"("version": "a\uDC00",)"),
       "invalid surrogate pair in \\u escape at line 2 column 22"},
      {"LoneHighSurrogateEscape", edited(R"("version": "1.0",)", R"("version": "\uD800x",)"),
       "invalid surrogate pair in \\u escape at line 2 column 15"},
      {"LoneSurrogateInSkippedKey", edited(R"("version": "1.0",)", R"("\uDFFF": 1, "version": "1.0",)"),
       "invalid surrogate pair in \\u escape at line 2 column 10"},
      {"GarbageAfterObject", std::string(kValidConfig) + "x", "trailing characters at line 89 column 1"},
      {"SecondObject", std::string(kValidConfig) + "{}", "trailing characters at line 89 column 1"},
      {"NulByteAfterObject", std::string(kValidConfig) + std::string(1, '\0'), "trailing characters at line 89 column 1"},
      {"UnclosedObject", "{", "EOF while parsing an object at line 1 column 2"},
      {"OnlyWhitespace", " \n", "EOF while parsing a value at line 2 column 1"},
      // Columns count bytes, as every position does: "é€😀" is 3 characters, 9 bytes.
      {"ColumnCountsBytes",
       edited(R"("version": "1.0",)", "\"version\": \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", \"pipeline\": 5,"),
       "invalid type: integer `5`, expected struct PipelineConfig at line 2 column 39"},
  };
}

class ConfigReaderError : public ::testing::TestWithParam<ErrorCase> {};

// Compares the entire text, so that a change in wording, line or column breaks the case.
TEST_P(ConfigReaderError, GivesTheWholeMessage) {
  const ConfigParseResult r = parse_config(GetParam().text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.message(), GetParam().message);
}

// Uses the case's own name in place of a running number, so a case can be picked with a test
// filter and keeps its name when rows are added above it.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigReaderError, ::testing::ValuesIn(error_cases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// The table sees just the assembled message, so this checks the separate fields of the error. The
// description carries no position, and both counts start at 1: on the second line, two spaces, the
// nine-byte key, the colon and a space put the digit at column 14.
TEST(ConfigReader, ErrorPartsAreSeparate) {
  const ConfigParseResult r = parse_config("{\n  \"version\": 1}");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.description, "invalid type: integer `1`, expected a string");
  EXPECT_EQ(r.error.line, 2u);
  EXPECT_EQ(r.error.column, 14u);
}

}  // namespace
}  // namespace tavrin

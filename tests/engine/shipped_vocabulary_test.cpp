// The shipped config.json: every pattern compiles, and the protecting
// patterns work on long texts. A protecting pattern whose search runs into
// one of the regular-expression engine's limits (match steps, backtracking
// depth, match stack) finds nothing at all, and the text it should have
// kept is compressed: this happens only on long texts, so the quality
// fixtures, which are short, cannot show it.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "engine/code_guard.h"
#include "text/regex.h"

namespace tavrin {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texts of the quality fixtures: between them they open every kind of
// protected span the vocabulary knows.
std::vector<std::string> fixture_texts() {
  std::vector<std::string> texts;
  std::ifstream in(TAVRIN_SOURCE_DIR "/tests/quality/fixtures.jsonl", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    rapidjson::Document d;
    d.Parse(line.c_str(), line.size());
    if (!d.HasParseError() && d.IsObject() && d.HasMember("text") && d["text"].IsString()) {
      texts.emplace_back(d["text"].GetString(), d["text"].GetStringLength());
    }
  }
  return texts;
}

// A pattern that does not compile (a typo, or one past the engine's size
// limit) is passed over without a word at run time; in the shipped file it
// is a mistake.
TEST(ShippedVocabulary, EveryPatternCompiles) {
  const auto parsed = parse_config(read_file(TAVRIN_SOURCE_DIR "/config.json"));
  ASSERT_TRUE(parsed.config.has_value()) << parsed.error.message();
  const Config& config = *parsed.config;
  for (const std::string& entry : config.code_guard.block_patterns) {
    EXPECT_TRUE(code_guard::compile_block_pattern(entry).has_value()) << "block_patterns: " << entry;
  }
  for (const auto* list : {&config.telegraph.markdown_patterns, &config.telegraph.filler_pronouns_at_start}) {
    for (const std::string& entry : *list) {
      EXPECT_TRUE(regex::Pattern::compile(entry).has_value()) << "telegraph: " << entry;
    }
  }
}

// On a text of a few megabytes every protecting pattern must find all it
// finds in the first 100 KB of that text.
TEST(ShippedVocabulary, ProtectingPatternsFindOnALongTextWhatTheyFindInItsStart) {
  const auto parsed = parse_config(read_file(TAVRIN_SOURCE_DIR "/config.json"));
  ASSERT_TRUE(parsed.config.has_value()) << parsed.error.message();
  const std::vector<std::string> texts = fixture_texts();
  ASSERT_FALSE(texts.empty());

  // Fixtures one after another, once with blank lines between them and once
  // with every line break single (so that paragraph-long spans meet).
  for (const char* separator : {"\n\n", "\n"}) {
    std::string whole;
    std::size_t start_size = 0;
    for (std::size_t i = 0; whole.size() < 3'000'000; ++i) {
      const std::string& text = texts[i % texts.size()];
      const bool single_breaks = std::string_view(separator) == "\n";
      for (const char c : text) {
        if (!(single_breaks && c == '\n' && !whole.empty() && whole.back() == '\n')) whole += c;
      }
      whole += separator;
      if (start_size == 0 && whole.size() >= 100'000) start_size = whole.size();
    }
    const std::string start = whole.substr(0, start_size);

    for (const std::string& entry : parsed.config->code_guard.block_patterns) {
      const auto pattern = code_guard::compile_block_pattern(entry);
      if (!pattern) continue;  // passed over by the code guard as well
      std::size_t from = 0;
      while (const auto found = pattern->find(start, from)) {
        const regex::Span span = found->span();
        const auto again = pattern->find(whole, span.begin);
        ASSERT_TRUE(again.has_value() && again->span().begin == span.begin)
            << "lost on the long text: the match at " << span.begin << " of " << entry;
        if (span.end >= start.size()) break;
        from = span.end > span.begin ? span.end : span.end + 1;
      }
    }
  }
}

}  // namespace
}  // namespace tavrin

// Feeds every file of the shared JSON conformance suite to the config
// reader, each on its own and as the value of an unknown key inside a valid
// config (where the records cannot object to it, so only the JSON layer
// speaks). A text the suite calls invalid (n_) must fail with a position,
// and inside the config with a syntax description; a valid one (y_) must
// get through the JSON layer, failing if at all only because it is not a
// Config, and inside the config it must load; the implementation-defined
// ones (i_) must merely come back. Deep nesting must neither overflow nor
// fail where it is skipped.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_reader.h"
#include "config_fixture.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(TAVRIN_SHARED_DIR) / "conformance" / "json";

struct Case {
  std::string name;
  std::string text;
};

std::vector<Case> cases_with_prefix(char prefix) {
  std::vector<Case> out;
  for (const auto& entry : fs::directory_iterator(kSuite)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 2 || name[0] != prefix || name[1] != '_') continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out.push_back({name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  std::sort(out.begin(), out.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
  return out;
}

// Descriptions that come from the records rather than from JSON syntax.
bool is_record_level(std::string_view d) {
  for (std::string_view prefix :
       {"missing field `", "duplicate field `", "invalid type: ", "invalid value: ", "invalid length "}) {
    if (d.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// The valid fixture with `value` as the value of an unknown last key: even
// a text that closes the config early then leaves only trailing characters,
// never a missing field.
std::string embedded(std::string_view value) {
  return testing::edited("\"__\"\n  }\n}", "\"__\"\n  },\n  \"x\": " + std::string(value) + "\n}");
}

TEST(JsonConformance, SuiteIsThere) {
  EXPECT_GT(cases_with_prefix('y').size(), 90u);
  EXPECT_GT(cases_with_prefix('n').size(), 180u);
  EXPECT_GT(cases_with_prefix('i').size(), 30u);
}

TEST(JsonConformance, InvalidTextsFailWithASyntaxErrorAndAPosition) {
  for (const Case& c : cases_with_prefix('n')) {
    const ConfigParseResult r = parse_config(c.text);
    if (r.ok()) {
      ADD_FAILURE() << c.name << " loaded";
      continue;
    }
    // A record-level error may come first: "[1 true]" is not a Config
    // before it is not JSON.
    EXPECT_GE(r.error.line, 1u) << c.name;
    EXPECT_GE(r.error.column, 1u) << c.name;

    const ConfigParseResult inside = parse_config(embedded(c.text));
    if (inside.ok()) {
      ADD_FAILURE() << c.name << " loaded inside a config";
      continue;
    }
    EXPECT_FALSE(is_record_level(inside.error.description)) << c.name << ": " << inside.error.message();
    EXPECT_FALSE(inside.error.description.empty()) << c.name;
  }
}

TEST(JsonConformance, ValidTextsGetPastTheJsonLayer) {
  for (const Case& c : cases_with_prefix('y')) {
    const ConfigParseResult r = parse_config(c.text);
    if (!r.ok()) {
      EXPECT_TRUE(is_record_level(r.error.description)) << c.name << ": " << r.error.message();
    }
    const ConfigParseResult inside = parse_config(embedded(c.text));
    EXPECT_TRUE(inside.ok()) << c.name << ": " << inside.error.message();
  }
}

TEST(JsonConformance, ImplementationDefinedTextsComeBack) {
  for (const Case& c : cases_with_prefix('i')) {
    for (const std::string& text : {c.text, embedded(c.text)}) {
      const ConfigParseResult r = parse_config(text);
      if (!r.ok()) {
        EXPECT_GE(r.error.line, 1u) << c.name;
        EXPECT_GE(r.error.column, 1u) << c.name;
      }
    }
  }
}

// A valid Config whose unknown key holds `depth` nested arrays (or objects).
std::string config_with_deep_unknown_value(std::size_t depth, bool objects) {
  std::string value;
  for (std::size_t i = 0; i < depth; ++i) value += objects ? "{\"k\":" : "[";
  value += "1";
  for (std::size_t i = 0; i < depth; ++i) value += objects ? "}" : "]";
  return embedded(value);
}

TEST(JsonConformance, DeepNestingNeitherOverflowsNorFails) {
  constexpr std::size_t kDepth = 200000;
  for (bool objects : {false, true}) {
    const ConfigParseResult r = parse_config(config_with_deep_unknown_value(kDepth, objects));
    EXPECT_TRUE(r.ok()) << (objects ? "objects: " : "arrays: ") << r.error.message();
  }
  // Unclosed, at the top level and inside a field.
  EXPECT_EQ(parse_config(std::string(kDepth, '[')).error.description,
            "invalid type: sequence, expected a string");
  const ConfigParseResult unclosed = parse_config("{\"deep\": " + std::string(kDepth, '['));
  ASSERT_FALSE(unclosed.ok());
  EXPECT_EQ(unclosed.error.description, "EOF while parsing a list");
  EXPECT_EQ(unclosed.error.column, kDepth + 10);
}

}  // namespace
}  // namespace tavrin

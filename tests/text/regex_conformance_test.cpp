// Runs the shared regular-expression cases (converted from another engine's
// test suite, plus cases written for our dialect) through tavrin::regex.
// Every failing case must be listed, with a reason, in
// regex_known_differences.txt; a listed case that passes is an error too, so
// the list never goes stale. Cases of the dialect itself may not be listed.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "text/regex.h"

namespace tavrin::regex {
namespace {

using SpanList = std::vector<std::pair<std::size_t, std::size_t>>;
using GroupList = std::vector<std::optional<std::pair<std::size_t, std::size_t>>>;

// One line of the case file. The optional members stay empty when their field is absent, and
// run_case then leaves out the check that goes with them.
struct Case {
  std::string name;
  std::string pattern;
  std::string haystack;
  bool case_insensitive = false;
  bool unicode = true;
  // When false, the pattern must be refused, and nothing else in the case is looked at.
  bool compiles = true;
  // The expected matches in order; an empty list means the pattern must not match at all.
  SpanList matches;
  // One list for each match, with one entry for each group; an empty entry is a group that took no
  // part in the match.
  std::optional<std::vector<GroupList>> groups;
  std::optional<std::size_t> match_limit;
  std::optional<std::string> replace_1;
  std::set<std::string> tags;
};

// Strict reading: any missing or mistyped field makes the line malformed.
std::optional<std::string> read_span(const rapidjson::Value& v, std::pair<std::size_t, std::size_t>* out) {
  // The order matters: rapidjson allows Size and indexing only on an array, and the elements may
  // be read only once the size is known to be 2. Negative and fractional numbers fail IsUint64.
  if (!v.IsArray() || v.Size() != 2 || !v[0].IsUint64() || !v[1].IsUint64()) return "a span is not [start, end]";
  *out = {v[0].GetUint64(), v[1].GetUint64()};
  return std::nullopt;
}

// Returns the reason a line is malformed, or nullopt on success. After an error the case may be
// half filled, so the caller must not run it.
std::optional<std::string> parse_case(const std::string& line, Case* c) {
  rapidjson::Document doc;
  // Ill-formed UTF-8 becomes a parse error instead of reaching the regex engine. An empty line is
  // an error as well, since it holds no JSON value.
  doc.Parse<rapidjson::kParseValidateEncodingFlag>(line.c_str(), line.size());
  if (doc.HasParseError()) {
    return std::string("JSON error: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
           std::to_string(doc.GetErrorOffset());
  }
  if (!doc.IsObject()) return "not an object";
  auto str = [&](const char* key, std::string* out) -> bool {
    auto it = doc.FindMember(key);
    if (it == doc.MemberEnd() || !it->value.IsString()) return false;
    // The explicit length keeps text after an embedded NUL, which a plain C string copy would
    // lose.
    out->assign(it->value.GetString(), it->value.GetStringLength());
    return true;
  };
  auto boolean = [&](const char* key, bool* out) -> bool {
    auto it = doc.FindMember(key);
    if (it == doc.MemberEnd() || !it->value.IsBool()) return false;
    *out = it->value.GetBool();
    return true;
  };
  if (!str("name", &c->name) || !str("pattern", &c->pattern) || !str("haystack", &c->haystack)) {
    return "name, pattern or haystack missing or not a string";
  }
  if (!boolean("case_insensitive", &c->case_insensitive) || !boolean("unicode", &c->unicode) ||
      !boolean("compiles", &c->compiles)) {
    return "case_insensitive, unicode or compiles missing or not a boolean";
  }
  auto m = doc.FindMember("matches");
  if (m == doc.MemberEnd() || !m->value.IsArray()) return "matches missing or not an array";
  for (const auto& v : m->value.GetArray()) {
    std::pair<std::size_t, std::size_t> span;
    if (auto err = read_span(v, &span)) return err;
    c->matches.push_back(span);
  }
  if (auto g = doc.FindMember("groups"); g != doc.MemberEnd()) {
    if (!g->value.IsArray()) return "groups is not an array";
    // Makes the list present even if the array is empty, so it differs from a missing field.
    c->groups.emplace();
    for (const auto& per_match : g->value.GetArray()) {
      if (!per_match.IsArray()) return "groups entry is not an array";
      GroupList list;
      for (const auto& v : per_match.GetArray()) {
        if (v.IsNull()) {
          // Adds an empty entry rather than skipping it, so that later groups keep their
          // positions.
          list.emplace_back();
          continue;
        }
        std::pair<std::size_t, std::size_t> span;
        if (auto err = read_span(v, &span)) return err;
        list.emplace_back(span);
      }
      c->groups->push_back(std::move(list));
    }
  }
  if (auto l = doc.FindMember("match_limit"); l != doc.MemberEnd()) {
    if (!l->value.IsUint64()) return "match_limit is not an unsigned integer";
    c->match_limit = l->value.GetUint64();
  }
  if (auto r = doc.FindMember("replace_1"); r != doc.MemberEnd()) {
    if (!r->value.IsString()) return "replace_1 is not a string";
    c->replace_1 = std::string(r->value.GetString(), r->value.GetStringLength());
  }
  if (auto t = doc.FindMember("tags"); t != doc.MemberEnd()) {
    if (!t->value.IsArray()) return "tags is not an array";
    for (const auto& v : t->value.GetArray()) {
      if (!v.IsString()) return "a tag is not a string";
      c->tags.insert(v.GetString());
    }
  }
  return std::nullopt;
}

// Two spans print as "[[0,1] [3,5]]", and an empty list as "[]".
std::string show(const SpanList& spans) {
  std::ostringstream os;
  os << '[';
  for (std::size_t i = 0; i < spans.size(); ++i) os << (i ? " " : "") << '[' << spans[i].first << ',' << spans[i].second << ']';
  os << ']';
  return os.str();
}

// A group without a span prints as null, for example "[[0,3] null]".
std::string show(const GroupList& groups) {
  std::ostringstream os;
  os << '[';
  for (std::size_t i = 0; i < groups.size(); ++i) {
    os << (i ? " " : "");
    if (groups[i]) {
      os << '[' << groups[i]->first << ',' << groups[i]->second << ']';
    } else {
      os << "null";
    }
  }
  os << ']';
  return os.str();
}

// Runs one case; returns a description of the first difference, or nullopt.
std::optional<std::string> run_case(const Case& c) {
  // The unicode flag isn't passed on; the caller has to skip cases that turn it off.
  const std::optional<Pattern> pattern = Pattern::compile(c.pattern, c.case_insensitive);
  if (!c.compiles) {
    if (pattern) return "compile: expected failure, actual success";
    return std::nullopt;
  }
  if (!pattern) return "compile: expected success, actual failure";

  const bool expect_any = !c.matches.empty();
  // The checks go from the plain yes or no to the captures and return at the first difference, so
  // a message about a later stage means the earlier ones agreed.
  if (pattern->matches(c.haystack) != expect_any) {
    return std::string("is-match: expected ") + (expect_any ? "true" : "false") + ", actual " +
           (expect_any ? "false" : "true");
  }

  const std::optional<Match> first = pattern->find(c.haystack);
  // find must agree with the first entry of the full list, or return nothing when that list is
  // empty.
  const SpanList expected_first = expect_any ? SpanList{c.matches[0]} : SpanList{};
  const SpanList actual_first = first ? SpanList{{first->span().begin, first->span().end}} : SpanList{};
  if (actual_first != expected_first) return "find: expected " + show(expected_first) + ", actual " + show(actual_first);

  std::vector<Match> all = pattern->find_all(c.haystack);
  // The limit trims only the result: with a limit of 1 and three matches found, one is left to
  // compare with the expected list.
  if (c.match_limit && all.size() > *c.match_limit) all.resize(*c.match_limit);
  SpanList actual_all;
  for (const Match& m : all) actual_all.emplace_back(m.span().begin, m.span().end);
  if (actual_all != c.matches) return "find-all: expected " + show(c.matches) + ", actual " + show(actual_all);

  if (c.groups) {
    // Stops at the shorter of the two lists, so neither is indexed past its end. The spans have
    // already been found equal here.
    for (std::size_t k = 0; k < c.groups->size() && k < all.size(); ++k) {
      GroupList actual;
      for (const auto& g : all[k].groups) {
        if (g) {
          actual.emplace_back(std::make_pair(g->begin, g->end));
        } else {
          actual.emplace_back();
        }
      }
      if (actual != (*c.groups)[k]) {
        return "captures of match " + std::to_string(k) + ": expected " + show((*c.groups)[k]) + ", actual " +
               show(actual);
      }
    }
  }

  if (c.replace_1) {
    // Runs over the whole haystack; match_limit plays no part in the replacement.
    const std::string actual = pattern->replace_all(c.haystack, "$1", Substitution::group1);
    if (actual != *c.replace_1) {
      // PrintToString quotes and escapes the text, so that spaces and control characters show up
      // in the message.
      return "replace $1: expected " + testing::PrintToString(*c.replace_1) + ", actual " +
             testing::PrintToString(actual);
    }
  }
  return std::nullopt;
}

// Selects the cases counted in the pass rate that SharedCases enforces. A single one of these tags
// is enough to leave a case out of the rate, but the case is still run.
bool in_core_subset(const Case& c) {
  return c.unicode && !c.tags.contains("crlf") && !c.tags.contains("special-word-boundary") &&
         !c.tags.contains("inline-no-unicode");
}

// Lines "name | reason"; blank lines and lines starting with '#' are
// comments. A line without a reason is rejected.
std::map<std::string, std::string> read_known_differences(const std::string& path, std::vector<std::string>* errors) {
  std::map<std::string, std::string> known;
  std::ifstream in(path);
  if (!in) {
    errors->push_back("cannot read " + path);
    return known;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t bar = line.find(" | ");
    // The first bar splits the line, so "a | b | c" gives the name "a" and the reason "b | c".
    // Both an empty name and a reason made only of spaces are refused.
    if (bar == std::string::npos || bar == 0 || line.find_first_not_of(' ', bar + 3) == std::string::npos) {
      errors->push_back(path + ":" + std::to_string(number) + ": expected \"name | reason\"");
      continue;
    }
    // A repeated name is reported and the first reason is kept.
    if (!known.emplace(line.substr(0, bar), line.substr(bar + 3)).second) {
      errors->push_back(path + ":" + std::to_string(number) + ": listed twice: " + line.substr(0, bar));
    }
  }
  return known;
}

// Reads the list of known differences, then runs the cases one by one. A missing data file, a
// malformed line or a duplicate name ends the test at once; other failures are collected so that
// one run shows them together.
TEST(RegexConformance, SharedCases) {
  const std::string data_path = std::string(TAVRIN_SHARED_DIR) + "/conformance/regex-cases.jsonl";
  const std::string known_path = std::string(TAVRIN_SOURCE_DIR) + "/tests/text/regex_known_differences.txt";

  std::vector<std::string> list_errors;
  const std::map<std::string, std::string> known = read_known_differences(known_path, &list_errors);
  for (const std::string& e : list_errors) ADD_FAILURE() << e;

  std::ifstream in(data_path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << data_path;

  std::set<std::string> seen;
  std::string line;
  int line_number = 0;
  int run = 0, passed = 0, skipped = 0, known_failed = 0;
  int core_run = 0, core_passed = 0;
  while (std::getline(in, line)) {
    ++line_number;
    Case c;
    if (auto err = parse_case(line, &c)) {
      FAIL() << data_path << ":" << line_number << ": malformed case: " << *err;
    }
    // Skipped cases are recorded here too, so the check at the end doesn't report their names as
    // nonexistent.
    ASSERT_TRUE(seen.insert(c.name).second) << "duplicate case name " << c.name;
    if (!c.unicode) {
      // The dialect is always in Unicode mode; these cases test the other mode.
      ++skipped;
      EXPECT_FALSE(known.contains(c.name)) << c.name << " is skipped (unicode: false) and need not be listed";
      continue;
    }
    ++run;
    const bool core = in_core_subset(c);
    // Counted before the outcome is known, so a listed failure still lowers the core rate.
    if (core) ++core_run;
    const std::optional<std::string> failure = run_case(c);
    const bool listed = known.contains(c.name);
    const bool dialect = c.name.starts_with("dialect/");
    if (!failure) {
      ++passed;
      if (core) ++core_passed;
      EXPECT_FALSE(listed) << c.name << " passes now: remove it from " << known_path;
      continue;
    }
    // Must come before the check of the list; otherwise a listed dialect case would be excused.
    if (dialect) {
      ADD_FAILURE() << "dialect case failed (these may not be listed as differences)\n  name: " << c.name
                    << "\n  pattern: " << testing::PrintToString(c.pattern)
                    << "\n  haystack: " << testing::PrintToString(c.haystack) << "\n  " << *failure;
      continue;
    }
    if (listed) {
      ++known_failed;
      continue;
    }
    ADD_FAILURE() << "case failed and is not listed as a known difference\n  name: " << c.name
                  << "\n  pattern: " << testing::PrintToString(c.pattern)
                  << "\n  haystack: " << testing::PrintToString(c.haystack) << "\n  " << *failure;
  }
  // Catches entries whose case was renamed or removed, and misspelt names.
  for (const auto& [name, reason] : known) {
    EXPECT_TRUE(seen.contains(name)) << "listed case " << name << " does not exist";
  }

  // With no core cases the rate is 0, which fails the check below instead of passing on nothing.
  // With 200 core cases, 194 passes give exactly 97 and are enough, while 193 give 96.5 and are
  // not.
  const double core_rate = core_run == 0 ? 0.0 : 100.0 * core_passed / core_run;
  std::cout << "regex conformance: " << passed << " of " << run << " cases pass, " << known_failed
            << " known differences, " << skipped << " skipped (unicode: false)\n"
            << "core subset: " << core_passed << " of " << core_run << " pass (" << core_rate << "%)\n";
  EXPECT_GE(core_rate, 97.0) << "the core subset must pass at 97% or better";
}

}  // namespace
}  // namespace tavrin::regex

#include "engine/pipeline.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/code_guard.h"
#include "engine/context_stripper.h"
#include "engine/filler_remover.h"
#include "engine/nlp_cleaner.h"
#include "engine/phrase_shortener.h"
#include "engine/rule_engine.h"
#include "engine/telegraph.h"
#include "engine/whitespace_cleaner.h"

namespace tavrin {
namespace {

constexpr int kMostPasses = 3;
constexpr std::uint64_t kBytesPerToken = 4;
constexpr std::string_view kSentinelMark = "XSENTINELX";

using StageFunction = std::string (*)(std::string_view, const Config&);

struct Stage {
  std::string_view name;
  StageFunction run;
};

// The order in which the stages run within a pass. It is fixed: the order
// of `enabled_stages` in the configuration has no effect.
constexpr std::array<Stage, 7> kStages{{
    {"filler_remover", [](std::string_view t, const Config& c) { return filler_remover::run(t, c.filler_remover); }},
    {"phrase_shortener",
     [](std::string_view t, const Config& c) { return phrase_shortener::run(t, c.phrase_shortener); }},
    {"nlp_cleaner", [](std::string_view t, const Config& c) { return nlp_cleaner::run(t, c.nlp_cleaner); }},
    {"rule_engine", [](std::string_view t, const Config& c) { return rule_engine::run(t, c.rule_engine); }},
    {"context_stripper",
     [](std::string_view t, const Config& c) { return context_stripper::run(t, c.context_stripper); }},
    {"telegraph", nullptr},  // called through shield_and_run_telegraph
    {"whitespace_cleaner",
     [](std::string_view t, const Config& c) { return whitespace_cleaner::run(t, c.whitespace_cleaner); }},
}};

// Names are compared whole and byte for byte: "Telegraph" or " telegraph"
// names no stage.
bool is_enabled(const PipelineConfig& pipeline, std::string_view name) {
  return std::find(pipeline.enabled_stages.begin(), pipeline.enabled_stages.end(), name) !=
         pipeline.enabled_stages.end();
}

std::string make_sentinel(std::size_t number) {
  std::string sentinel(kSentinelMark);
  sentinel += std::to_string(number);
  sentinel += kSentinelMark;
  return sentinel;
}

// Puts each span back where the telegraph stage left its sentinel, in one
// scan from the left. Spans put back are not searched again, so a span that
// happens to hold sentinel-like text comes back as it was.
std::string unshield(std::string_view text, const std::vector<std::string>& spans) {
  std::string out;
  std::size_t copied = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find(kSentinelMark, pos);
    if (open == std::string_view::npos) break;
    std::size_t digits_end = open + kSentinelMark.size();
    std::size_t number = 0;
    bool valid = digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9' &&
                 !(text[digits_end] == '0' && digits_end + 1 < text.size() && text[digits_end + 1] >= '0' &&
                   text[digits_end + 1] <= '9');  // no leading zeros
    while (valid && digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9') {
      number = number * 10 + static_cast<std::size_t>(text[digits_end] - '0');
      if (number >= spans.size()) valid = false;
      ++digits_end;
    }
    if (valid && text.substr(digits_end, kSentinelMark.size()) == kSentinelMark) {
      out.append(text.substr(copied, open - copied));
      out.append(spans[number]);
      pos = digits_end + kSentinelMark.size();
      copied = pos;
    } else {
      pos = open + 1;
    }
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

// Runs the telegraph stage with every stretch from a placeholder prefix to
// the next suffix replaced by a sentinel, so that the stage cannot touch the
// placeholders, then puts the stretches back.
//
// After each sentinel the search for the next prefix goes on after that
// sentinel rather than at the start of the text. For a prefix that cannot
// occur inside or across a sentinel this finds the same stretches; for one
// that can (a single "X", a digit) it is what makes the loop end, and it
// keeps the cost linear in the text. An empty prefix shields nothing: it
// would make every stretch start at the very place the last one ended.
std::string shield_and_run_telegraph(std::string_view text, const Config& config) {
  const std::string& prefix = config.code_guard.placeholder_prefix;
  const std::string& suffix = config.code_guard.placeholder_suffix;
  std::vector<std::string> spans;
  std::string shielded;
  if (!prefix.empty()) {
    std::size_t copied = 0;
    while (true) {
      const std::size_t begin = text.find(prefix, copied);
      if (begin == std::string_view::npos) break;
      const std::size_t suffix_at = text.find(suffix, begin + prefix.size());
      if (suffix_at == std::string_view::npos) break;  // a prefix without a suffix stays ordinary text
      const std::size_t end = suffix_at + suffix.size();
      shielded.append(text.substr(copied, begin - copied));
      shielded.append(make_sentinel(spans.size()));
      spans.emplace_back(text.substr(begin, end - begin));
      copied = end;
    }
    if (!spans.empty()) shielded.append(text.substr(copied));
  }
  if (spans.empty()) return telegraph::run(text, config.telegraph);
  return unshield(telegraph::run(shielded, config.telegraph), spans);
}

}  // namespace

PipelineResult run_pipeline(std::string_view text, const Config& config) {
  code_guard::ProtectedText guarded = code_guard::protect(text, config.code_guard);
  std::string current = std::move(guarded.text);

  std::uint64_t passes = 0;
  while (passes < kMostPasses) {
    const std::string start_of_pass = current;
    for (const Stage& stage : kStages) {
      if (!is_enabled(config.pipeline, stage.name)) continue;
      current = stage.run ? stage.run(current, config) : shield_and_run_telegraph(current, config);
    }
    ++passes;
    if (current == start_of_pass) break;
  }

  PipelineResult result;
  result.text = code_guard::restore(current, guarded.segments);
  result.chars_saved = text.size() > result.text.size() ? text.size() - result.text.size() : 0;
  result.tokens_saved = result.chars_saved / kBytesPerToken;
  result.passes = passes;
  return result;
}

}  // namespace tavrin

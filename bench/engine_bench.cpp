// Throughput of the engine on real prompts at 1 KB, 64 KB and 1 MB, so that
// the growth of cost with text length shows: each benchmark reports bytes
// per second, which stays roughly flat when the cost is linear.
//
// The text is the public prompt corpus, repeated as needed, with a fenced
// code block, an inline code span and a link after every few prompts so
// that the code guard has something to cut out. The configuration is the
// repository's config.json.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_reader.h"
#include "engine/code_guard.h"
#include "engine/phrase_shortener.h"
#include "engine/pipeline.h"
#include "text/replace_ignoring_case.h"

namespace {

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> corpus_prompts() {
  const std::string all = read_whole(TAVRIN_SHARED_DIR "/corpus/prompts-public.txt");
  std::vector<std::string> prompts;
  std::size_t pos = 0;
  constexpr std::string_view kSeparator = "\n-----\n";
  while (pos < all.size()) {
    const std::size_t next = all.find(kSeparator, pos);
    const std::size_t end = next == std::string::npos ? all.size() : next;
    prompts.push_back(all.substr(pos, end - pos));
    pos = next == std::string::npos ? all.size() : next + kSeparator.size();
  }
  return prompts;
}

// `size` bytes of prompts separated by blank lines, cut at a character
// boundary.
std::string text_of_size(std::size_t size) {
  static const std::vector<std::string> prompts = corpus_prompts();
  std::string text;
  std::size_t i = 0;
  while (text.size() < size) {
    text += prompts[i % prompts.size()];
    text += "\n\n";
    if (i % 7 == 0) text += "```\nint twice(int x) {\n  return x * 2;\n}\n```\nCall `twice(21)` as shown at https://example.com/docs.\n\n";
    ++i;
  }
  std::size_t cut = size;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

const tavrin::Config& repository_config() {
  static const tavrin::Config config = [] {
    const auto parsed = tavrin::parse_config(read_whole(TAVRIN_SOURCE_DIR "/config.json"));
    if (!parsed.ok()) {
      std::fprintf(stderr, "config.json: %s\n", parsed.error.message().c_str());
      std::exit(1);
    }
    return *parsed.config;
  }();
  return config;
}

void BM_ReplaceIgnoringCase(benchmark::State& state) {
  const std::string text = text_of_size(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavrin::text::replace_ignoring_case(text, "please ", ""));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ProtectRestore(benchmark::State& state) {
  const std::string text = text_of_size(static_cast<std::size_t>(state.range(0)));
  const tavrin::CodeGuardConfig& section = repository_config().code_guard;
  std::size_t segments = 0;
  for (auto _ : state) {
    const auto guarded = tavrin::code_guard::protect(text, section);
    segments = guarded.segments.size();
    benchmark::DoNotOptimize(tavrin::code_guard::restore(guarded.text, guarded.segments));
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RunPipeline(benchmark::State& state) {
  const std::string text = text_of_size(static_cast<std::size_t>(state.range(0)));
  const tavrin::Config& config = repository_config();
  std::uint64_t saved = 0;
  for (auto _ : state) {
    const auto result = tavrin::run_pipeline(text, config);
    saved = result.chars_saved;
    benchmark::DoNotOptimize(result);
  }
  state.counters["saved_percent"] = 100.0 * static_cast<double>(saved) / static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// One line without a break, made of the phrases that open the vocabulary's
// protected spans ("Write an email ...", "how do you ...", "*a b", "/*"),
// none of them closed: every span search fails, and must still take time in
// proportion to the text, not to the text times the number of openings.
std::string one_long_line(std::size_t size) {
  static const char* const kPieces[] = {
      "Write an email to my boss about the plan and keep it short; ", "how do you do this thing well ",
      "*a b c ", "/* x ", "Translate this text into ", "Can you write a poem about it and then ",
      "the text above ", "I think that we ", "Thanks so much for ", "para los "};
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) text += kPieces[i % std::size(kPieces)];
  text.resize(size);
  return text;
}

// Runs the whole pipeline with the repository's configuration on `text`.
void time_pipeline(benchmark::State& state, const std::string& text) {
  const tavrin::Config& config = repository_config();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavrin::run_pipeline(text, config));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RunPipelineOneLongLine(benchmark::State& state) {
  time_pipeline(state, one_long_line(static_cast<std::size_t>(state.range(0))));
}

// Short structured lines, none closing what it opens: labels ("Name: x",
// "key_one.value: y"), questions, list items, headings, emphasis. A
// pattern that scans from each such line to the end of the text (a label
// line looking for a final empty label, a question looking for a later
// claim) turns quadratic here.
std::string short_lines(std::size_t size) {
  static const char* const kLines[] = {"Name: Alice Smith\n", "Is this right?\n", "- You could try it\n",
                                       "key_one.value: Something went wrong\n", "## 1. Setup\n",
                                       "Use this format: **x**\n", "English: I have a dog.\n", "template:\n"};
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i) text += kLines[i % std::size(kLines)];
  text.resize(size);
  return text;
}

void BM_RunPipelineShortLines(benchmark::State& state) {
  time_pipeline(state, short_lines(static_cast<std::size_t>(state.range(0))));
}

// 500 replacement pairs: the longer words of the corpus, each shortened to
// its first four letters, so that many of them occur.
tavrin::PhraseShortenerConfig five_hundred_pairs() {
  tavrin::PhraseShortenerConfig section;
  std::set<std::string> seen;
  for (const std::string& prompt : corpus_prompts()) {
    std::string word;
    for (const char c : prompt + " ") {
      if (c >= 'a' && c <= 'z') {
        word += c;
        continue;
      }
      if (word.size() >= 8 && seen.insert(word).second && section.replacements.size() < 500) {
        section.replacements.emplace_back(word, word.substr(0, 4));
      }
      word.clear();
    }
  }
  return section;
}

void BM_PhraseShortener500(benchmark::State& state) {
  const std::string text = text_of_size(static_cast<std::size_t>(state.range(0)));
  static const tavrin::PhraseShortenerConfig section = five_hundred_pairs();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tavrin::phrase_shortener::run(text, section));
  }
  state.counters["pairs"] = static_cast<double>(section.replacements.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

constexpr std::int64_t kKiB = 1024;

BENCHMARK(BM_ReplaceIgnoringCase)->Arg(kKiB)->Arg(64 * kKiB)->Arg(1024 * kKiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProtectRestore)->Arg(kKiB)->Arg(64 * kKiB)->Arg(1024 * kKiB)->Unit(benchmark::kMicrosecond);
// The whole pipeline also at 4 MB: each phrase of the vocabulary that occurs
// costs a pass over the text, and a text under the size of the corpus holds
// only some of them, so it costs less per byte for that reason alone. From
// 1 MB on every size holds them all, and 1 MB -> 4 MB shows how the cost
// grows with length.
BENCHMARK(BM_RunPipeline)
    ->Arg(kKiB)
    ->Arg(64 * kKiB)
    ->Arg(1024 * kKiB)
    ->Arg(4096 * kKiB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunPipelineShortLines)->Arg(kKiB)->Arg(64 * kKiB)->Arg(1024 * kKiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunPipelineOneLongLine)->Arg(kKiB)->Arg(64 * kKiB)->Arg(1024 * kKiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhraseShortener500)->Arg(kKiB)->Arg(64 * kKiB)->Arg(1024 * kKiB)->Unit(benchmark::kMillisecond);

}  // namespace

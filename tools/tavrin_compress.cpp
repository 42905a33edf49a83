// tavrin-compress: runs the compression engine on one text from a file or a
// pipe and writes the result, so that the engine can be used from scripts
// and tested as a process. Exit status: 0 done, 1 configuration not loaded,
// 2 bad arguments or unusable input, 3 output not written.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compress_args.h"
#include "config/load_config.h"
#include "engine/pipeline.h"
#include "text/unicode_text.h"

namespace {

constexpr int kExitConfig = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutput = 3;

void print_error(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// The whole of a stream; nullopt (errno set) when reading fails part way,
// so that a truncated input is never compressed as if it were complete.
std::optional<std::string> read_all(std::FILE* stream) {
  std::string data;
  char buffer[1 << 16];
  while (true) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream);
    data.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(stream)) return std::nullopt;
  return data;
}

std::optional<std::string> read_input(const std::optional<std::string>& path, std::string& error) {
  if (!path) {
    auto data = read_all(stdin);
    if (!data) error = std::string("cannot read standard input: ") + std::strerror(errno);
    return data;
  }
  std::FILE* file = std::fopen(path->c_str(), "rb");
  if (!file) {
    error = "cannot open " + *path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  auto data = read_all(file);
  if (!data) error = "cannot read " + *path + ": " + std::strerror(errno);
  std::fclose(file);
  return data;
}

// Writes all of `data` and flushes; false when any of it could not be
// written (a closed pipe, a full disk).
bool write_all(std::string_view data) {
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) return false;
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away should give a message and an exit status, not
  // a silent death by signal.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif

  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const tavrin::cli::ParsedArgs parsed = tavrin::cli::parse_compress_args(arguments);
  if (!parsed.args) {
    print_error("tavrin-compress: " + parsed.error + "\n" + tavrin::cli::usage_text());
    return kExitUsage;
  }
  const tavrin::cli::CompressArgs& args = *parsed.args;
  if (args.help) {
    return write_all(tavrin::cli::usage_text()) ? 0 : kExitOutput;
  }

  std::string error;
  const std::optional<std::string> input = read_input(args.input_path, error);
  if (!input) {
    print_error("tavrin-compress: " + error + "\n");
    return kExitUsage;
  }
  std::size_t bad_offset = 0;
  if (!tavrin::text::is_valid_utf8(*input, &bad_offset)) {
    print_error("tavrin-compress: input is not valid UTF-8 (byte offset " + std::to_string(bad_offset) + ")\n");
    return kExitUsage;
  }

  const tavrin::ConfigLoadResult loaded =
      args.config_path ? tavrin::load_config_file(*args.config_path) : tavrin::load_config();
  if (!loaded.ok()) {
    print_error("[TVX] ERROR: Could not load config.json \u2014 " + loaded.error + "\n");
    return kExitConfig;
  }

  const tavrin::PipelineResult result = tavrin::run_pipeline(*input, *loaded.config);
  const std::string output =
      args.json ? tavrin::cli::result_json(result.text, result.chars_saved, result.tokens_saved, result.passes) + "\n"
                : result.text;
  if (!write_all(output)) {
    print_error(std::string("tavrin-compress: cannot write the output: ") + std::strerror(errno) + "\n");
    return kExitOutput;
  }
  return 0;
}

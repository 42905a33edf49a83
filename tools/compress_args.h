// The command line of tavrin-compress, parsed into a plain record, and the
// one-line JSON form of a result. Parsing never exits or prints: the caller
// decides what to do with a usage error. Nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::cli {

struct CompressArgs {
  std::optional<std::string> config_path;  // --config FILE; otherwise the usual search
  std::optional<std::string> input_path;   // FILE; otherwise (or "-") standard input
  bool json = false;                       // --json
  bool help = false;                       // --help or -h; nothing else is looked at
};

struct ParsedArgs {
  std::optional<CompressArgs> args;  // set on success
  std::string error;                 // one line, when args is empty
};

// `argv` without the program name.
// Example: parse_compress_args({"--json", "in.txt"}) gives json and input_path "in.txt".
[[nodiscard]] ParsedArgs parse_compress_args(const std::vector<std::string_view>& argv);

// The usage text printed by --help and after a usage error.
[[nodiscard]] std::string usage_text();

// `text` as a JSON string literal, quotes included. `text` must be valid
// UTF-8; characters outside ASCII are written as they are.
// Example: json_string("a\"b\n") == "\"a\\\"b\\n\""
[[nodiscard]] std::string json_string(std::string_view text);

// {"text": ..., "chars_saved": N, "tokens_saved": N, "passes": N} on one line,
// without a line feed.
[[nodiscard]] std::string result_json(std::string_view text, std::uint64_t chars_saved, std::uint64_t tokens_saved,
                                      std::uint64_t passes);

}  // namespace tavrin::cli

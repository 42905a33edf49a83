/*
 * Reads the argument list left to right in one pass, filling a record and stopping at the first
 * error or at a help request, so the outcome depends on argument order. The output side is
 * separate: result_json builds the line around json_string, which escapes the text. The functions
 * share no state and hand everything back as return values.
 */
#include "compress_args.h"

#include <cstdio>

namespace tavrin::cli {

ParsedArgs parse_compress_args(const std::vector<std::string_view>& argv) {
  CompressArgs args;
  bool options_ended = false;
  auto fail = [](std::string message) { return ParsedArgs{std::nullopt, std::move(message)}; };

  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" and an empty argument count as file names here, and so does anything after "--":
    // with {"--", "-x"} the input path is "-x".
    const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      // "-" is still stored as a path at this point, so {"-", "in.txt"} is rejected as two inputs.
      if (args.input_path) return fail("more than one input file given");
      args.input_path = std::string(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      args.help = true;
      // Arguments after the help option go unchecked, but an error before it has already returned.
      return ParsedArgs{args, {}};
    } else if (arg == "--json") {
      args.json = true;
    } else if (arg == "--config" || arg.starts_with("--config=")) {
      if (args.config_path) return fail("--config given more than once");
      if (arg == "--config") {
        if (i + 1 >= argv.size()) return fail("--config needs a file name");
        // The next argument is taken whatever it looks like: {"--config", "--json"} names a file
        // "--json" and leaves json false.
        args.config_path = std::string(argv[++i]);
      } else {
        args.config_path = std::string(arg.substr(std::string_view("--config=").size()));
      }
      // Catches both "--config=" and a separate empty argument.
      if (args.config_path->empty()) return fail("--config needs a file name");
    } else {
      return fail("unknown option " + std::string(arg));
    }
  }
  // "-" names standard input, as it does for most tools.
  if (args.input_path && *args.input_path == "-") args.input_path.reset();
  return ParsedArgs{args, {}};
}

std::string usage_text() {
  return "Usage: tavrin-compress [--config FILE] [--json] [FILE]\n"
         "\n"
         "Shortens a prompt with Tavrin's compression engine and writes the result\n"
         "to standard output, exactly, with nothing added.\n"
         "\n"
         "  FILE           read the prompt from FILE (UTF-8); without it, or with -,\n"
         "                 read standard input\n"
         "  --config FILE  use this configuration; without it, config.json is looked\n"
         "                 for in the working directory, then in ~/.config/tavrin/\n"
         "  --json         print one JSON line instead: {\"text\": ..., \"chars_saved\": N,\n"
         "                 \"tokens_saved\": N, \"passes\": N}\n"
         "  --help         print this text\n"
         "\n"
         "Exit status: 0 done; 1 the configuration could not be loaded; 2 bad\n"
         "arguments, or input that cannot be read or is not valid UTF-8; 3 the\n"
         "output could not be written.\n";
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the c < 0x20 test
    // below; unsigned, it is 195 and is copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string result_json(std::string_view text, std::uint64_t chars_saved, std::uint64_t tokens_saved,
                        std::uint64_t passes) {
  return "{\"text\": " + json_string(text) + ", \"chars_saved\": " + std::to_string(chars_saved) +
         ", \"tokens_saved\": " + std::to_string(tokens_saved) + ", \"passes\": " + std::to_string(passes) + "}";
}

}  // namespace tavrin::cli

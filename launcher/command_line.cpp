/*
 * Builds a command line in one pass: build_command_line rejects NUL characters, has
 * quote_program_name handle the first element, then appends each argument through quote_argument.
 * The two quoting functions differ because Windows parses the program name without backslash
 * escapes.
 */
#include "command_line.h"

namespace tavrin::launcher {
namespace {

bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

}  // namespace

std::string quote_argument(std::string_view argument) {
  if (!needs_quotes(argument)) return std::string(argument);

  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // 2n+1 backslashes then the quote read back as n backslashes and a
      // literal quote.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote would escape it unless doubled.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::optional<std::string> quote_program_name(std::string_view program) {
  if (program.find('"') != std::string_view::npos) return std::nullopt;
  if (program.empty() || program.find_first_of(" \t") != std::string_view::npos) {
    std::string quoted;
    quoted.reserve(program.size() + 2);
    quoted += '"';
    quoted.append(program);
    quoted += '"';
    return quoted;
  }
  return std::string(program);
}

std::optional<std::string> build_command_line(const Command& command) {
  const auto has_nul = [](std::string_view s) { return s.find('\0') != std::string_view::npos; };
  // A NUL would end the line early for CreateProcessW, dropping whatever follows it.
  if (has_nul(command.program)) return std::nullopt;
  auto line = quote_program_name(command.program);
  if (!line) return std::nullopt;
  for (const std::string& argument : command.arguments) {
    if (has_nul(argument)) return std::nullopt;
    *line += ' ';
    *line += quote_argument(argument);
  }
  return line;
}

}  // namespace tavrin::launcher

// Building a Windows command line from a program and its arguments, so that
// the started program's CommandLineToArgvW (and the C runtime's argv) gives
// back exactly those elements. Text is UTF-8; converting to UTF-16 is the
// caller's job. A command that no command line can express (a NUL anywhere,
// a double quote in the program name) yields no line rather than a wrong one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::launcher {

// One process to run: the program first, then each argument as one element.
struct Command {
  std::string program;
  std::vector<std::string> arguments;

  friend bool operator==(const Command&, const Command&) = default;
};

// One argument quoted for the command line: left as it is when it is non-empty
// and holds no space, tab, newline, vertical tab or double quote; otherwise
// enclosed in double quotes, with each double quote escaped by a backslash and
// the backslashes before a double quote (or before the closing quote) doubled.
// Example: quote_argument("IMAGENAME eq tavrin.exe") == "\"IMAGENAME eq tavrin.exe\"".
[[nodiscard]] std::string quote_argument(std::string_view argument);

// The program name follows other rules: the parser takes it up to the next
// double quote when it starts with one, else up to the first space or tab, and
// backslashes in it are plain characters. So it is enclosed in quotes when it
// is empty or holds a space or tab, and it cannot hold a double quote at all
// (Windows file names never do); that case gives std::nullopt.
[[nodiscard]] std::optional<std::string> quote_program_name(std::string_view program);

// The whole command line: the program name, then every argument, separated by
// one space. std::nullopt when the program name cannot be expressed or any
// element holds a NUL character.
// Example: build_command_line({"cmd", {"/C", "start", "x"}}) == "cmd /C start x".
[[nodiscard]] std::optional<std::string> build_command_line(const Command& command);

}  // namespace tavrin::launcher

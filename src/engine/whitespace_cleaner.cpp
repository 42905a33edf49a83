#include "engine/whitespace_cleaner.h"

#include <cstdint>

#include "text/unicode_text.h"

namespace tavrin::whitespace_cleaner {
namespace {

// The byte offset just past the last character of `line` that is not white
// space (0 when there is none). Scanning forward keeps the decoding simple:
// UTF-8 cannot be walked backwards safely when the input may be ill-formed.
std::size_t end_of_content(std::string_view line) {
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    char32_t c = 0;
    const std::size_t length = text::decode_char(line, pos, &c);
    pos += length;
    if (!text::is_white_space(c)) end = pos;
  }
  return end;
}

// The offset of the first character of `text` that is not white space.
std::size_t start_of_content(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t length = text::decode_char(text, pos, &c);
    if (!text::is_white_space(c)) break;
    pos += length;
  }
  return pos;
}

// Every line loses its trailing white space, its own newline (and any CR
// before it) included; the lines are joined again by single newlines. A
// final newline therefore disappears: the text after it is not a line.
std::string strip_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t stop = newline == std::string_view::npos ? text.size() : newline;
    const std::string_view line = text.substr(start, stop - start);
    if (!first) out += '\n';
    first = false;
    out.append(line.substr(0, end_of_content(line)));
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return out;
}

// Every run of `c` longer than `longest` is cut down to `longest`.
std::string shorten_runs(std::string_view text, char c, std::uint64_t longest) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != c) {
      out += text[pos++];
      continue;
    }
    std::size_t run = 0;
    while (pos < text.size() && text[pos] == c) {
      ++run;
      ++pos;
    }
    // `run` is bounded by the text's size, so whichever is smaller is a
    // length that fits in memory, however large `longest` is.
    const std::uint64_t keep = run < longest ? run : longest;
    out.append(static_cast<std::size_t>(keep), c);
  }
  return out;
}

std::string strip_ends(std::string_view text) {
  const std::size_t start = start_of_content(text);
  const std::string_view rest = text.substr(start);
  return std::string(rest.substr(0, end_of_content(rest)));
}

}  // namespace

std::string run(std::string_view text, const WhitespaceCleanerConfig& section) {
  std::string out(text);
  if (section.remove_trailing_spaces_per_line) out = strip_line_ends(out);
  if (section.collapse_multiple_spaces) out = shorten_runs(out, ' ', 1);
  // Replacing every run of N + 1 newlines by N until none is left shortens
  // a run of length L > N by floor(L / (N + 1)) per round and never below N,
  // so it ends with every run longer than N at exactly N and shorter runs
  // untouched. One scan gives that result, and N + 1 never has to be formed
  // (it would overflow at the field's largest value).
  if (section.collapse_multiple_newlines) out = shorten_runs(out, '\n', section.max_consecutive_newlines);
  if (section.strip_leading_trailing) out = strip_ends(out);
  return out;
}

}  // namespace tavrin::whitespace_cleaner

#include "engine/nlp_cleaner.h"

#include "engine/filler_remover.h"

namespace tavrin::nlp_cleaner {
namespace {

// Every run of two or more U+0020 becomes one; tabs, line breaks and other
// white space are left alone.
std::string collapse_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i > 0 && text[i - 1] == ' ') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string run(std::string_view text, const NlpCleanerConfig& section) {
  CaselessText t(text);
  // All deletions come before all rewrites, so a rewrite may bring back a
  // phrase that is deleted only in the next pass.
  t.remove_all(section.redundant_relative_patterns);
  t.replace_all(section.expletive_constructions);
  return collapse_spaces(t.text());
}

}  // namespace tavrin::nlp_cleaner

#include "engine/telegraph.h"

#include "text/regex.h"

namespace tavrin::telegraph {
namespace {

using regex::Pattern;
using regex::Substitution;

// Deletes the first match of each entry, taken as a case-insensitive
// pattern exactly as written (its own anchors decide where it may act).
void remove_first_matches(std::string& text, const StringList& entries) {
  for (const std::string& entry : entries) {
    if (const auto pattern = Pattern::compile("(?i)" + entry)) text = pattern->replace_first(text, "");
  }
}

// Replaces every match of each entry by what its first group matched.
void keep_group_one(std::string& text, const StringList& entries) {
  for (const std::string& entry : entries) {
    if (const auto pattern = Pattern::compile(entry)) text = pattern->replace_all(text, "$1", Substitution::group1);
  }
}

// Deletes each entry where it stands as a whole word; the spaces around
// it stay for the last step to merge.
void remove_whole_words(std::string& text, const StringList& entries) {
  for (const std::string& entry : entries) {
    if (const auto pattern = Pattern::compile("(?i)\\b" + escape_entry(entry) + "\\b")) {
      text = pattern->replace_all(text, "");
    }
  }
}

// Deletes each entry that has a space right before and after it, together
// with those two spaces, and puts one space back. Two such words in a row
// share their middle space, so only the first of them goes in one call.
void remove_spaced_words(std::string& text, const StringList& entries) {
  for (const std::string& entry : entries) {
    if (const auto pattern = Pattern::compile("(?i) " + escape_entry(entry) + " ")) {
      text = pattern->replace_all(text, " ");
    }
  }
}

// Every run of two or more spaces becomes one space (the pattern " {2,}"
// replaced everywhere, done as a scan).
std::string collapse_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] == ' ' && pos > 0 && text[pos - 1] == ' ') continue;
    out += text[pos];
  }
  return out;
}

}  // namespace

std::string escape_entry(std::string_view entry) {
  constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$#&-~";
  std::string out;
  out.reserve(entry.size() * 2);
  for (const char c : entry) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string run(std::string_view text, const TelegraphConfig& section) {
  std::string out(text);
  remove_first_matches(out, section.filler_pronouns_at_start);
  keep_group_one(out, section.markdown_patterns);
  if (section.pronoun_removal_enabled) remove_whole_words(out, section.pronouns_to_remove);
  if (section.article_removal_enabled) remove_spaced_words(out, section.articles_to_remove);
  remove_spaced_words(out, section.weak_adverbs);
  remove_whole_words(out, section.stopwords_extended);
  return collapse_spaces(out);
}

}  // namespace tavrin::telegraph

// A complete, valid config.json used by the configuration tests, with one
// field per line so that an edit's error position is easy to work out.
// `paired_adverb_rule` leaves out its two optional fields on purpose.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tavrin::testing {

inline constexpr std::string_view kValidConfig = R"json({
  "version": "1.0",
  "app_name": "Tavrin",
  "pipeline": {
    "enabled_stages": ["filler_remover", "phrase_shortener", "telegraph"],
    "spell_correction": false,
    "memory_enabled": false,
    "show_diff": true
  },
  "filler_remover": {
    "greeting_phrases": ["hi", "hello"],
    "strip_greeting_addressee": true,
    "filler_openers": ["so,"],
    "affirmation_phrases": ["sure,"],
    "politeness_wrappers": ["please"],
    "meta_commentary": ["i want you to"],
    "aggression_softeners": ["kindly"]
  },
  "phrase_shortener": {
    "replacements": [["in order to", "to"], ["due to the fact that", "because"]]
  },
  "nlp_cleaner": {
    "redundant_relative_patterns": ["that is"],
    "expletive_constructions": [["there is a", "a"]]
  },
  "rule_engine": {
    "paired_adjective_rule": {
      "enabled": true,
      "conjunction": "and",
      "keep": "first",
      "common_pairs": [["each and every", "every"]]
    },
    "paired_adverb_rule": {
      "enabled": false,
      "common_pairs": []
    },
    "hedging_phrases": ["i think"],
    "meta_language_phrases": ["basically"],
    "question_to_imperative": {
      "enabled": true,
      "patterns": [["can you", ""]]
    }
  },
  "context_stripper": {
    "personal_context_patterns": [],
    "context_signal_words": ["my boss"],
    "keep_if_contains": ["\\d+"]
  },
  "telegraph": {
    "articles_to_remove": ["a", "an", "the"],
    "article_removal_enabled": true,
    "strip_greeting_name": false,
    "pronouns_to_remove": ["i"],
    "pronoun_removal_enabled": false,
    "strip_and_plus_next_word": false,
    "weak_adverbs": ["very"],
    "filler_pronouns_at_start": ["^(?i)it "],
    "markdown_patterns": ["\\*\\*(.+?)\\*\\*"],
    "stopwords_extended": ["just"]
  },
  "spell_corrector": {
    "enabled": false,
    "skip_patterns": [],
    "skip_tokens_shorter_than": 3,
    "technical_whitelist": ["api"]
  },
  "whitespace_cleaner": {
    "strip_leading_trailing": true,
    "collapse_multiple_spaces": true,
    "collapse_multiple_newlines": true,
    "max_consecutive_newlines": 2,
    "remove_trailing_spaces_per_line": true
  },
  "memory": {
    "enabled": false,
    "db_path": "memory.db",
    "session_timeout_minutes": 30,
    "max_context_entries": 50,
    "dedup_enabled": true,
    "context_keys": ["project"],
    "signal_phrases": ["remember \u00e9\n", "\ud83d\ude00"]
  },
  "code_guard": {
    "block_patterns": ["```[\\s\\S]*?```"],
    "placeholder_prefix": "__CODE_",
    "placeholder_suffix": "__"
  }
}
)json";

// `text` (the fixture by default) with the one occurrence of `from`
// replaced by `to`. An edit that does not apply exactly once fails the
// running test, so a stale edit cannot pass by testing the unedited text.
inline std::string edited(std::string_view from, std::string_view to,
                          std::string_view text = kValidConfig) {
  std::string out(text);
  const std::size_t at = out.find(from);
  if (at == std::string::npos || out.find(from, at + 1) != std::string::npos) {
    ADD_FAILURE() << "edit does not apply exactly once: " << from;
    return out;
  }
  out.replace(at, from.size(), to);
  return out;
}

// `text` (the fixture by default) with the whole lines from the one that
// holds the key `first` up to (not including) the one that holds the key
// `next` replaced by `to`, e.g. to drop or rewrite one section.
inline std::string replaced_lines(std::string_view first, std::string_view next, std::string_view to,
                                  std::string_view text = kValidConfig) {
  const auto line_of = [&](std::string_view key, std::size_t from) {
    const std::size_t at = text.find("\"" + std::string(key) + "\": ", from);
    return at == std::string_view::npos ? at : text.rfind('\n', at) + 1;
  };
  const std::size_t begin = line_of(first, 0);
  const std::size_t end = begin == std::string_view::npos ? begin : line_of(next, begin);
  if (end == std::string_view::npos) {
    ADD_FAILURE() << "no key " << first << " before " << next;
    return std::string(text);
  }
  return edited(text.substr(begin, end - begin), to, text);
}

}  // namespace tavrin::testing

// The configuration records: everything the engine knows about language and
// every switch of its stages, read once from config.json by the reader in
// config_reader.h. Fields are declared in the order the file format lists
// them; a record written as a JSON array holds its values in this order.
// Once loaded a Config is never changed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

using StringList = std::vector<std::string>;
// (what is looked for, what is put in its place)
using Pair = std::pair<std::string, std::string>;
using PairList = std::vector<Pair>;

struct PipelineConfig {
  StringList enabled_stages;
  bool spell_correction = false;  // read, never consulted
  bool memory_enabled = false;    // read, never consulted
  bool show_diff = false;         // read, never consulted
};

struct FillerRemoverConfig {
  StringList greeting_phrases;
  bool strip_greeting_addressee = false;  // read, never consulted
  StringList filler_openers;
  StringList affirmation_phrases;
  StringList politeness_wrappers;
  StringList meta_commentary;
  StringList aggression_softeners;
};

struct PhraseShortenerConfig {
  PairList replacements;
};

struct NlpCleanerConfig {
  StringList redundant_relative_patterns;  // plain phrases, despite the name
  PairList expletive_constructions;
};

// PairedAdjectiveRule and PairedAdverbRule share one shape; `conjunction`
// and `keep` are optional (empty when absent) and never consulted.
struct PairedAdjectiveRule {
  bool enabled = false;
  std::string conjunction;
  std::string keep;
  PairList common_pairs;
};

struct PairedAdverbRule {
  bool enabled = false;
  std::string conjunction;
  std::string keep;
  PairList common_pairs;
};

struct QuestionToImperative {
  bool enabled = false;
  PairList patterns;  // plain text, not regular expressions
};

struct RuleEngineConfig {
  PairedAdjectiveRule paired_adjective_rule;
  PairedAdverbRule paired_adverb_rule;
  StringList hedging_phrases;
  StringList meta_language_phrases;
  QuestionToImperative question_to_imperative;
};

struct ContextStripperConfig {
  StringList personal_context_patterns;  // read, never consulted
  StringList context_signal_words;
  StringList keep_if_contains;  // regular expressions
};

struct TelegraphConfig {
  StringList articles_to_remove;
  bool article_removal_enabled = false;
  bool strip_greeting_name = false;  // read, never consulted
  StringList pronouns_to_remove;
  bool pronoun_removal_enabled = false;
  bool strip_and_plus_next_word = false;  // read, never consulted
  StringList weak_adverbs;
  StringList filler_pronouns_at_start;  // regular expressions
  StringList markdown_patterns;         // regular expressions
  StringList stopwords_extended;
};

// Read and kept, never consulted.
struct SpellCorrectorConfig {
  bool enabled = false;
  StringList skip_patterns;
  std::uint64_t skip_tokens_shorter_than = 0;
  StringList technical_whitelist;
};

struct WhitespaceCleanerConfig {
  bool strip_leading_trailing = false;
  bool collapse_multiple_spaces = false;
  bool collapse_multiple_newlines = false;
  std::uint64_t max_consecutive_newlines = 0;
  bool remove_trailing_spaces_per_line = false;
};

// Read and kept, never consulted.
struct MemoryConfig {
  bool enabled = false;
  std::string db_path;
  std::uint64_t session_timeout_minutes = 0;
  std::uint64_t max_context_entries = 0;
  bool dedup_enabled = false;
  StringList context_keys;
  StringList signal_phrases;
};

struct CodeGuardConfig {
  StringList block_patterns;  // regular expressions
  std::string placeholder_prefix;
  std::string placeholder_suffix;
};

struct Config {
  std::string version;   // read, never consulted
  std::string app_name;  // read, never consulted
  PipelineConfig pipeline;
  FillerRemoverConfig filler_remover;
  PhraseShortenerConfig phrase_shortener;
  NlpCleanerConfig nlp_cleaner;
  RuleEngineConfig rule_engine;
  ContextStripperConfig context_stripper;
  TelegraphConfig telegraph;
  SpellCorrectorConfig spell_corrector;
  WhitespaceCleanerConfig whitespace_cleaner;
  MemoryConfig memory;
  CodeGuardConfig code_guard;
};

}  // namespace tavrin

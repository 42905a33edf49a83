/*
 * Runs a table of inputs through rule_engine::run and compares each result exactly, spaces and
 * letter case included. Apart from the empty-section row, each row starts from one section with
 * all groups on, and many change a field or two by a small edit, so a changed output points to
 * that edit. Each group works on the text the one before it left, in this order: paired
 * adjectives, paired adverbs, hedging, meta-language, questions. Several rows pick phrases that
 * give another result if two neighbours swap places.
 */
#include "engine/rule_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tavrin {
namespace {

// A section with every group switched on and one distinct rule per group,
// each rule leaving a mark that shows it ran.
RuleEngineConfig all_groups() {
  RuleEngineConfig s;
  // The initializer is positional: switch, conjunction, keep, then pairs of phrase and
  // replacement. Reordering these fields in the config struct would break it or change its
  // meaning.
  s.paired_adjective_rule = {true, "and", "first", {{"quick and easy", "quick"}}};
  s.paired_adverb_rule = {true, "and", "first", {{"very very", "very"}}};
  s.hedging_phrases = {"i think"};
  s.meta_language_phrases = {"in other words"};
  s.question_to_imperative = {true, {{"can you tell me", "tell me"}}};
  return s;
}

// Edits a fresh copy, so no row sees another row's change. The parameter is a plain function
// pointer, so the lambdas passed here cannot capture anything.
RuleEngineConfig with(void (*edit)(RuleEngineConfig&)) {
  RuleEngineConfig s = all_groups();
  edit(s);
  return s;
}

// The letter case differs from the configured phrases, so the row passes only if matching ignores
// case. Removing the two leading phrases leaves the space after each, hence the two spaces at the
// start of the outputs.
constexpr std::string_view kAllGroupsInput =
    "I think in other words Can you tell me a Quick and easy, VERY VERY good fix?";

struct Row {
  std::string_view name;
  RuleEngineConfig section;
  std::string_view in;
  std::string_view out;
};

const Row kRows[] = {
    {"EveryGroup", all_groups(), kAllGroupsInput, "  tell me a quick, very good fix?"},
    {"AdjectiveSwitchOff", with([](RuleEngineConfig& s) { s.paired_adjective_rule.enabled = false; }),
     kAllGroupsInput, "  tell me a Quick and easy, very good fix?"},
    {"AdverbSwitchOff", with([](RuleEngineConfig& s) { s.paired_adverb_rule.enabled = false; }),
     kAllGroupsInput, "  tell me a quick, VERY VERY good fix?"},
    {"QuestionSwitchOff", with([](RuleEngineConfig& s) { s.question_to_imperative.enabled = false; }),
     kAllGroupsInput, "  Can you tell me a quick, very good fix?"},
    {"EverySwitchOffHedgingAndMetaStillRun", with([](RuleEngineConfig& s) {
       s.paired_adjective_rule.enabled = false;
       s.paired_adverb_rule.enabled = false;
       s.question_to_imperative.enabled = false;
     }),
     kAllGroupsInput, "  Can you tell me a Quick and easy, VERY VERY good fix?"},
    {"ConjunctionAndKeepNeverConsulted", with([](RuleEngineConfig& s) {
       s.paired_adjective_rule.conjunction = "or";
       s.paired_adjective_rule.keep = "second";
       s.paired_adverb_rule.conjunction = "";
       s.paired_adverb_rule.keep = "nonsense";
     }),
     kAllGroupsInput, "  tell me a quick, very good fix?"},
    {"ReplacementKeepsItsOwnCase", all_groups(), "Quick and easy fix", "quick fix"},
    {"HedgingLeavesLeadingSpaceNoCapital", all_groups(), "I think it works", " it works"},
    {"NoWordBoundaries", with([](RuleEngineConfig& s) { s.hedging_phrases = {"kind of"}; }), "a kind offer",
     "a fer"},
    {"QuestionMarkStays", all_groups(), "Can you tell me why it fails?", "tell me why it fails?"},
    {"AdverbsBeforeHedging", with([](RuleEngineConfig& s) { s.hedging_phrases = {"very"}; }), "very very good",
     " good"},
    {"AdjectivesBeforeAdverbs", with([](RuleEngineConfig& s) {
       // "a" becomes "b", which the adverb pair turns into "c"; in the other order the result
       // would be "b".
       s.paired_adjective_rule.common_pairs = {{"a", "b"}};
       s.paired_adverb_rule.common_pairs = {{"b", "c"}};
     }),
     "a", "c"},
    {"HedgingBeforeMetaLanguage", with([](RuleEngineConfig& s) {
       // Removing "x" joins "ab", which the next group then deletes; in the other order "ab" would
       // be left.
       s.hedging_phrases = {"x"};
       s.meta_language_phrases = {"ab"};
     }),
     "axb", ""},
    {"MetaLanguageBeforeQuestions", with([](RuleEngineConfig& s) {
       s.meta_language_phrases = {"x"};
       s.question_to_imperative.patterns = {{"ab", "done"}};
     }),
     "axb", "done"},
    {"PatternContainingItsPhraseDoesNotLoop",
     with([](RuleEngineConfig& s) { s.question_to_imperative.patterns = {{"tell", "tell tell"}}; }), "tell",
     "tell tell"},
    {"EmptyPhrasesPassedOver", with([](RuleEngineConfig& s) {
       // An empty phrase matches at any position, so acting on one would insert text or never
       // finish.
       s.paired_adjective_rule.common_pairs = {{"", "x"}};
       s.hedging_phrases = {""};
       s.question_to_imperative.patterns = {{"", "y"}};
     }),
     "text", "text"},
    {"EmptySection", {}, "I think so", "I think so"},
    {"EmptyText", all_groups(), "", ""},
    {"NonAscii", with([](RuleEngineConfig& s) { s.hedging_phrases = {"ICH DENKE"}; }), "Ich denke, ΣΑΣ",
     ", ΣΑΣ"},
};

class RuleEngine : public testing::TestWithParam<Row> {};

TEST_P(RuleEngine, Rewrites) {
  const Row& row = GetParam();
  EXPECT_EQ(rule_engine::run(row.in, row.section), row.out) << "input: " << row.in;
}

INSTANTIATE_TEST_SUITE_P(Rows, RuleEngine, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin

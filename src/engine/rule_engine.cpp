#include "engine/rule_engine.h"

#include "engine/filler_remover.h"

namespace tavrin::rule_engine {

std::string run(std::string_view text, const RuleEngineConfig& section) {
  CaselessText t(text);
  // The order of the groups matters: a pair rewritten by an earlier group
  // is what the later groups see.
  if (section.paired_adjective_rule.enabled) t.replace_all(section.paired_adjective_rule.common_pairs);
  if (section.paired_adverb_rule.enabled) t.replace_all(section.paired_adverb_rule.common_pairs);
  t.remove_all(section.hedging_phrases);
  t.remove_all(section.meta_language_phrases);
  if (section.question_to_imperative.enabled) t.replace_all(section.question_to_imperative.patterns);
  return std::move(t).take();
}

}  // namespace tavrin::rule_engine

/*
 * Runs every pair over one CaselessText, so its lower-case form is reused between edits.
 */
#include "engine/phrase_shortener.h"

#include "engine/filler_remover.h"

namespace tavrin::phrase_shortener {

std::string run(std::string_view text, const PhraseShortenerConfig& section) {
  CaselessText t(text);
  // A later pair can match text an earlier one inserted.
  t.replace_all(section.replacements);
  return std::move(t).take();
}

}  // namespace tavrin::phrase_shortener

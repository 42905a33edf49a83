#include "engine/phrase_shortener.h"

namespace tavrin::phrase_shortener {

// Not built yet: passes the text through unchanged.
std::string run(std::string_view text, const PhraseShortenerConfig& /*section*/) { return std::string(text); }

}  // namespace tavrin::phrase_shortener

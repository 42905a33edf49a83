#include "engine/nlp_cleaner.h"

namespace tavrin::nlp_cleaner {

// Not built yet: passes the text through unchanged.
std::string run(std::string_view text, const NlpCleanerConfig& /*section*/) { return std::string(text); }

}  // namespace tavrin::nlp_cleaner

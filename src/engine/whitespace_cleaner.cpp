#include "engine/whitespace_cleaner.h"

namespace tavrin::whitespace_cleaner {

// Not built yet: passes the text through unchanged.
std::string run(std::string_view text, const WhitespaceCleanerConfig& /*section*/) { return std::string(text); }

}  // namespace tavrin::whitespace_cleaner

#include "engine/telegraph.h"

namespace tavrin::telegraph {

// Not built yet: passes the text through unchanged.
std::string run(std::string_view text, const TelegraphConfig& /*section*/) { return std::string(text); }

}  // namespace tavrin::telegraph

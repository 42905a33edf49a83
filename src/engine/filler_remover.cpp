#include "engine/filler_remover.h"

namespace tavrin::filler_remover {

// Not built yet: passes the text through unchanged.
std::string run(std::string_view text, const FillerRemoverConfig& /*section*/) { return std::string(text); }

}  // namespace tavrin::filler_remover

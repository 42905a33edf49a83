#include "engine/context_stripper.h"

namespace tavrin::context_stripper {

// Not built yet: passes the text through unchanged.
std::string run(std::string_view text, const ContextStripperConfig& /*section*/) { return std::string(text); }

}  // namespace tavrin::context_stripper

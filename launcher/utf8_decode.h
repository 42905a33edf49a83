// Lossy UTF-8 decoding for text captured from other programs: valid sequences
// pass through unchanged and every ill-formed part becomes U+FFFD. Each
// maximal ill-formed subpart is one replacement (the Unicode recommended
// practice), so a stray lead byte never swallows the ASCII byte after it.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::launcher {

// Example: decode_utf8_lossy("a\xE2z") == "a\uFFFDz" (as UTF-8 bytes).
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace tavrin::launcher

#include "utf8_decode.h"

namespace tavrin::launcher {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
  std::size_t length;  // 0: not a valid lead byte
  unsigned char second_min;
  unsigned char second_max;
};

// The second byte's range depends on the lead byte: it rules out overlong
// forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
LeadByte classify(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    const LeadByte kind = classify(lead);
    if (kind.length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t taken = 1;
    while (taken < kind.length && i + taken < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i + taken]);
      const unsigned char lo = taken == 1 ? kind.second_min : 0x80;
      const unsigned char hi = taken == 1 ? kind.second_max : 0xBF;
      if (b < lo || b > hi) break;
      ++taken;
    }
    if (taken == kind.length) {
      out.append(bytes.substr(i, taken));
    } else {
      out += kReplacement;  // the lead byte and the continuation bytes seen so far
    }
    i += taken;
  }
  return out;
}

}  // namespace tavrin::launcher

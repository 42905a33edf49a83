#include "text/unicode_text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <climits>

namespace tavrin::text {
namespace {

// Strict UTF-8 decoding of one character: returns its length, or 0 when the
// bytes at `pos` do not start a well-formed sequence (overlong forms,
// surrogates and values above U+10FFFF included).
std::size_t decode_strict(std::string_view text, std::size_t pos, char32_t* out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t c = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - pos < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  *out = c;
  return len;
}

// The identity map, used when the text is too large for ICU's int32_t
// lengths or ICU reports an error: better unchanged than lost.
LowerCaseForm identity_form(std::string_view text) {
  LowerCaseForm form;
  form.text.assign(text);
  form.origin.resize(text.size() + 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t len = decode_char(text, pos, &c);
    for (std::size_t i = 0; i < len; ++i) form.origin[pos + i] = pos;
    pos += len;
  }
  form.origin[text.size()] = text.size();
  return form;
}

bool is_ascii(std::string_view text) {
  unsigned char seen = 0;
  for (const char c : text) seen |= static_cast<unsigned char>(c);
  return seen < 0x80;
}

// ASCII text lower-cases byte for byte to ASCII, whatever the locale or the
// neighbouring characters: the same result as ICU's, without its cost (the
// vocabulary's phrases are lower-cased on every run, nearly all ASCII).
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

LowerCaseForm lower_case_form(std::string_view text) {
  if (is_ascii(text)) {
    LowerCaseForm form;
    form.text = ascii_lower(text);
    form.origin.resize(text.size() + 1);
    for (std::size_t i = 0; i <= text.size(); ++i) form.origin[i] = i;
    return form;
  }
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 4)) return identity_form(text);
  LowerCaseForm form;
  icu::Edits edits;
  UErrorCode status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&form.text);
  form.text.reserve(text.size());
  // The root locale: no language-specific rules; Final_Sigma still applies.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                            &edits, status);
  if (U_FAILURE(status)) return identity_form(text);

  form.origin.resize(form.text.size() + 1);
  // The fine iterator gives one change per original character; unchanged
  // runs may span several characters, which are walked one by one so that
  // every lower-case byte points at the start of its own character.
  icu::Edits::Iterator it = edits.getFineIterator();
  while (it.next(status)) {
    const auto src = static_cast<std::size_t>(it.sourceIndex());
    const auto dst = static_cast<std::size_t>(it.destinationIndex());
    const auto old_len = static_cast<std::size_t>(it.oldLength());
    const auto new_len = static_cast<std::size_t>(it.newLength());
    if (it.hasChange()) {
      for (std::size_t i = 0; i < new_len; ++i) form.origin[dst + i] = src;
    } else {
      std::size_t off = 0;
      while (off < old_len) {
        char32_t c = 0;
        std::size_t len = decode_char(text.substr(0, src + old_len), src + off, &c);
        for (std::size_t i = 0; i < len; ++i) form.origin[dst + off + i] = src + off;
        off += len;
      }
    }
  }
  if (U_FAILURE(status)) return identity_form(text);
  form.origin[form.text.size()] = text.size();
  return form;
}

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  return lower_case_form(text).text;
}

std::string upper_case_char(std::string_view text, std::size_t pos, std::size_t* length) {
  char32_t c = 0;
  const std::size_t len = decode_char(text, pos, &c);
  if (length != nullptr) *length = len;
  const std::string_view original = text.substr(pos, len);
  char32_t check = 0;
  if (decode_strict(text, pos, &check) == 0) return std::string(original);  // ill-formed: itself

  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
  UChar dst[16];  // full upper-case mappings are at most 3 characters
  UErrorCode status = U_ZERO_ERROR;
  const int32_t dst_len = u_strToUpper(dst, 16, src, src_len, "", &status);
  if (U_FAILURE(status)) return std::string(original);

  std::string out;
  for (int32_t i = 0; i < dst_len;) {
    UChar32 u = 0;
    U16_NEXT(dst, i, dst_len, u);
    char buf[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buf, n, 4, u, error);
    if (error) return std::string(original);
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::size_t decode_char(std::string_view text, std::size_t pos, char32_t* c) {
  char32_t value = 0;
  const std::size_t len = decode_strict(text, pos, &value);
  if (len == 0) {
    if (c != nullptr) *c = 0xFFFD;
    return 1;
  }
  if (c != nullptr) *c = value;
  return len;
}

bool is_valid_utf8(std::string_view text, std::size_t* bad_offset) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t len = decode_strict(text, pos, &c);
    if (len == 0) {
      if (bad_offset != nullptr) *bad_offset = pos;
      return false;
    }
    pos += len;
  }
  return true;
}

std::size_t char_start_from(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

std::size_t char_start_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tavrin::text

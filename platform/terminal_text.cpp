/*
 * Walks text one UTF-8 character at a time: Utf8At decodes and measures it, then VisibleControls
 * either copies its original bytes or writes an ASCII escape in their place. A byte that does not
 * decode is escaped alone, and decoding resumes at the next one.
 */
#include "platform/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// Length of the UTF-8 sequence at text[i] and its code point; 0 when the
// bytes there are not one (a stray continuation, an overlong or cut form).
size_t Utf8At(std::string_view text, size_t i, char32_t& c) {
  const auto b = static_cast<uint8_t>(text[i]);
  size_t n;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  // C0 and C1 could only begin overlong two-byte forms, so the range starts at C2.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto t = static_cast<uint8_t>(text[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  // The lead byte alone does not rule out overlong forms, surrogates or values past 10FFFF: E0 80
  // 80 passes the loop as 0 and is refused here.
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

// Includes the bidi isolates 2066 to 2069. These ranges fit the four hex digits that
// VisibleControls prints.
bool Hidden(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string VisibleControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[16];
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t n = Utf8At(text, i, c);
    if (n == 0) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<uint8_t>(text[i])));
      out += buf;
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      switch (c) {
        case 0x1B: out += "\\e"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        default: std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c)); out += buf;
      }
    } else if (Hidden(c)) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out;
}

}  // namespace platform

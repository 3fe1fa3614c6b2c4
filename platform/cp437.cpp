// Code page 437: the PC character set as the screen and the printer show it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

namespace {

// Bytes 0-31 as their display glyphs, 127, and 128-255.
constexpr char16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kDel = 0x2302;
// Indexed by byte minus 128, so order is everything: a dropped entry would still compile, shift
// each later glyph down by one and leave U+0000 at the end.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

// Picks the sequence length from the size of c, then puts six bits in each trailing byte. U+2592
// takes three bytes: 0xE0 | 2, 0x80 | 0x16, 0x80 | 0x12, giving E2 96 92.
void AppendUtf8(std::string& out, char32_t c) {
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

std::string Utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  if (byte == 127) return kDel;
  return kHigh[byte - 128];
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto b = static_cast<uint8_t>(ch);
    // Tested before the table lookup, because kLow has glyphs at these positions too: a CR would
    // come out as U+266A instead of ending the line.
    if (b == '\r' || b == '\n' || b == '\f' || b == '\t')
      out += ch;
    else if (b == 0)
      out += ' ';
    else
      AppendUtf8(out, Cp437ToUnicode(b));
  }
  return out;
}

std::u32string DecodeUtf8(std::string_view s, bool keepMalformed) {
  std::u32string out;
  // No step in the loop header: a malformed byte advances i by one, a whole sequence by its
  // length.
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length; a stray continuation byte (10xxxxxx) matches none
    // and gets 0.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text, or broken by a byte that is not a continuation,
    // becomes length 0, which also ends this loop.
    for (size_t k = 1; len != 0 && k < len; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 0;
    if (len == 0) {
      if (keepMalformed) out.push_back(b);
      // Only the lead byte is passed over, so E2 41 still yields the 'A'.
      ++i;
      continue;
    }
    // The mask strips the length bits: for E2 96 92 it is 0x0F, leaving 2, and the two trailing
    // bytes build 0x96, then 0x2592.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string Cp437GlyphsToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto b = static_cast<uint8_t>(ch);
    // Byte 0 maps to U+0000, which would put a NUL into the output, hence the blank.
    AppendUtf8(out, b == 0 ? U' ' : Cp437ToUnicode(b));
  }
  return out;
}

uint8_t UnicodeToCp437(char32_t c) {
  if (c == 0) return 0;
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  // These controls map to themselves; the table knows their bytes only as glyphs, so the search
  // below would return 0 for them.
  if (c == '\r' || c == '\n' || c == '\f' || c == '\t') return static_cast<uint8_t>(c);
  // Built once, on the first call that gets this far, from Cp437ToUnicode itself, so both
  // directions agree.
  static const auto reverse = [] {
    std::array<char32_t, 256> all{};
    for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = Cp437ToUnicode(static_cast<uint8_t>(b));
    return all;
  }();
  // Starts at 1 because 0 means no match. U+2592 is found at 0xB1, U+266A at 13.
  for (int b = 1; b < 256; ++b)
    if (reverse[static_cast<size_t>(b)] == c) return static_cast<uint8_t>(b);
  return 0;
}

}  // namespace platform

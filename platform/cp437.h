// Code page 437, the PC's character set as the screen and the printer show
// it, and UTF-8 for the host: the one encoder of both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Byte to Unicode code point (the display glyph; byte 0 gives U+0000).
char32_t Cp437ToUnicode(uint8_t byte);
// Unicode to code page 437; 0 when there is no such character.
uint8_t UnicodeToCp437(char32_t codePoint);

// A code point onto the end of a UTF-8 string.
void AppendUtf8(std::string& out, char32_t codePoint);
std::string Utf8(std::u32string_view text);
// UTF-8 to code points; a byte that starts no whole sequence is dropped, or
// kept as the code point of its value (Latin-1) with keepMalformed.
std::u32string DecodeUtf8(std::string_view text, bool keepMalformed);

// Text as the printer sends it on: CR, LF, FF and TAB kept as controls, the
// other control bytes as their glyphs, byte 0 as a blank.
std::string Cp437ToUtf8(std::string_view text);
// Text as the screen shows it: every byte its glyph, byte 0 a blank.
std::string Cp437GlyphsToUtf8(std::string_view text);

}  // namespace platform

// Windows-1252, the code page of every text that the component exchanges
// (arguments, answers, settings, record fields), and its conversions to the
// UTF-16 of the automation layer and the UTF-8 of SOAP messages and
// terminals. Bytes 0x80..0x9F that Windows-1252 leaves undefined map to the
// control characters of the same value, as the Windows conversion does.
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace orvane::shared {

char16_t Cp1252ToUnit(unsigned char byte);
// The byte of a character, -1 when Windows-1252 has none.
int UnitToCp1252(char32_t unit);

std::u16string Cp1252ToUtf16(std::string_view text);
// Units without a byte become '?'.
std::string Utf16ToCp1252(std::u16string_view text);

std::string Cp1252ToUtf8(std::string_view text);
// Malformed UTF-8 (overlong forms and surrogates included) and characters
// without a Windows-1252 byte become '?', one per byte that could not be
// read as part of a character.
std::string Utf8ToCp1252(std::string_view text);
// The strict form: false, and `out` untouched, when the text is malformed
// or holds a character without a Windows-1252 byte.
bool Utf8ToCp1252Strict(std::string_view text, std::string* out);

// True when the text is well-formed UTF-8: no malformed or overlong
// sequence, no surrogate, nothing past U+10FFFF.
bool IsWellFormedUtf8(std::string_view text);

}  // namespace orvane::shared

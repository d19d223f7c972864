// Portable Windows-1252 tables, used where the system offers no conversion.
#pragma once

#include <string>

namespace orvane {
namespace platform {

char16_t Cp1252ToUnit(unsigned char byte);
int UnitToCp1252(char16_t unit);  // -1 when the character has no byte
std::u16string Cp1252ToUtf16(const std::string& text);
std::string Utf16ToCp1252(const std::u16string& text);  // '?' for unmapped characters

}  // namespace platform
}  // namespace orvane

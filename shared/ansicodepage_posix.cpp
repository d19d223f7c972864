// Without a system code page the ANSI code page is Windows-1252.
#include "ansicodepage.h"
#include "cp1252.h"

namespace orvane::shared {

std::u16string AnsiToUtf16(std::string_view text) {
    return Cp1252ToUtf16(text);
}

std::string Utf16ToAnsi(std::u16string_view text) {
    return Utf16ToCp1252(text);
}

}  // namespace orvane::shared

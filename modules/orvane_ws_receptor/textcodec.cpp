/*
 * Converts between the Windows-1252 bytes of the records and UTF-8, one character at a time: each
 * direction goes through the platform's Windows-1252 table (Cp1252ToUnit, UnitToCp1252), and the
 * result is grown in place, reserved at the input's size.
 */
#include "textcodec.h"

#include "platform/codepage.h"

namespace wsreceptor {

std::string AnsiToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text) {
        char32_t c = orvane::platform::Cp1252ToUnit(byte);
        // The unit's size picks the form: below 0x80 one byte, below 0x800 two bytes, otherwise
        // three.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // The lead byte keeps only its payload bits: 0x7F >> 2 is 0x1F (five bits) for two bytes,
        // 0x0F for three and 0x07 for four.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // An overlong form is malformed too: taken at its value, "C0 80"
        // would put a NUL into a record field and "C1 BC" a '<'.
        static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && c >= kSmallest[length];
        // A bad sequence skips only its lead byte: "C3 28" gives '?' and then '(' from 0x28.
        i += valid ? length : 1;
        int byte =
            valid && c <= 0xFFFF ? orvane::platform::UnitToCp1252(static_cast<char16_t>(c)) : -1;
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

}  // namespace wsreceptor

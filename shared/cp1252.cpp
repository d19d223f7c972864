/*
 * Converts between Windows-1252 and UTF-16 or UTF-8, and checks whether UTF-8 is well formed. A
 * 32-entry table gives the characters for bytes 0x80..0x9F; every other byte stands for the code
 * point of its own value. Cp1252ToUnit and UnitToCp1252 are the two directions through that rule,
 * and the whole-string functions loop over them. The UTF-8 readers share NextUtf8, which decodes
 * one sequence and flags malformed or overlong ones. The lenient, strict and checking functions
 * differ only in what they do with a flagged or unmappable character.
 */
#include "cp1252.h"

namespace orvane::shared {

namespace {

// Indexed by byte - 0x80; UnitToCp1252 searches it linearly for the other direction.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Reads one character of UTF-8 at `i`. Returns the bytes it took (1 for a
// malformed byte, which `valid` then marks) and the character in `c`.
size_t NextUtf8(std::string_view text, size_t i, char32_t* c, bool* valid) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and
    // 11110xxx 4, while a continuation byte or a lead of 0xF8..0xFF gives 0.
    size_t length = lead < 0x80         ? 1
                    : (lead >> 5) == 6  ? 2
                    : (lead >> 4) == 14 ? 3
                    : (lead >> 3) == 30 ? 4
                                        : 0;
    // A sequence cut short by the end of the text also counts as one malformed byte, so the caller
    // moves on by one.
    if (length == 0 || i + length > text.size()) {
        *valid = false;
        return 1;
    }
    // Keeps only the lead's payload bits; for length 2 the mask is 0x7F >> 2 = 0x1F.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    bool ok = true;
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        // Each continuation byte must be 10xxxxxx; the value is still accumulated, but one bad
        // byte rejects the whole sequence.
        ok = ok && (next & 0xC0) == 0x80;
        value = (value << 6) | (next & 0x3F);
    }
    // An overlong form is malformed too: taken at its value, "C0 80" would
    // put a NUL into a record field and "C1 BC" a '<'.
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && value >= kSmallest[length];
    *valid = ok;
    *c = value;
    // On any failure only the lead byte is consumed, so the next byte is tried as a new lead.
    return ok ? length : 1;
}

}  // namespace

char16_t Cp1252ToUnit(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControls[byte - 0x80];
    }
    return static_cast<char16_t>(byte);
}

int UnitToCp1252(char32_t unit) {
    // ASCII and 0xA0..0xFF have the same value in both; any other unit needs the table search
    // below.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<int>(unit);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit) {
            return 0x80 + i;
        }
    }
    // -1 tells the callers to put '?' in its place or to fail.
    return -1;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char byte : text) {
        out.push_back(Cp1252ToUnit(byte));
    }
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text) {
        int byte = UnitToCp1252(unit);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text) {
        char32_t c = Cp1252ToUnit(byte);
        // Cp1252ToUnit returns a char16_t, so one to three bytes always suffice; for example, byte
        // 0xF1 (U+00F1) becomes C3 B1.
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

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        bool valid = false;
        i += NextUtf8(text, i, &c, &valid);
        // A malformed sequence yields one '?' per byte, since NextUtf8 then advanced by only one.
        int byte = valid ? UnitToCp1252(c) : -1;
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

bool Utf8ToCp1252Strict(std::string_view text, std::string* out) {
    // Converting into a local string leaves out untouched when a later character fails.
    std::string converted;
    converted.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        bool valid = false;
        i += NextUtf8(text, i, &c, &valid);
        int byte = valid ? UnitToCp1252(c) : -1;
        if (byte < 0) {
            return false;
        }
        converted.push_back(static_cast<char>(byte));
    }
    *out = std::move(converted);
    return true;
}

bool IsWellFormedUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        bool valid = false;
        i += NextUtf8(text, i, &c, &valid);
        // NextUtf8 lets surrogate code points through, and four-byte values up to 0x1FFFFF, so
        // both are refused here.
        if (!valid || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace orvane::shared

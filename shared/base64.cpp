/*
 * Encodes and decodes Base64 in the padded XML alphabet and the unpadded URL alphabet. Encoding
 * grows the caller's string once by Base64Length and writes into it directly. Both decoders go
 * through DecodeInto, which reads a 256-entry table per form, built once on first use. The table
 * maps each alphabet character to its value and every other byte to a negative marker.
 * Base64Decode points DecodeInto at a fresh buffer; Base64DecodeInPlace points it at the text
 * itself.
 */
#include "base64.h"

#include <array>
#include <cstdint>

namespace orvane::shared {

namespace {

const char kXmlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Decoding table entries besides the values 0..63.
constexpr int8_t kInvalid = -1;
// These markers are negative like kInvalid, so one sign test in DecodeInto's fast path sends any
// of them to the slow path.
constexpr int8_t kSpace = -2;
constexpr int8_t kPad = -3;

using Table = std::array<int8_t, 256>;

Table MakeTable(const char* alphabet, bool xml) {
    Table table;
    table.fill(kInvalid);
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    }
    // Only the XML form skips white space and knows '='; in the URL form both stay invalid, so any
    // padding is refused.
    if (xml) {
        for (unsigned char c : {' ', '\t', '\r', '\n'}) {
            table[c] = kSpace;
        }
        table['='] = kPad;
    }
    return table;
}

// Function-local statics: each table is built once, on first use, and since C++11 that
// initialisation is thread-safe.
const Table& TableOf(Base64Form form) {
    static const Table xml = MakeTable(kXmlAlphabet, true);
    static const Table url = MakeTable(kUrlAlphabet, false);
    return form == Base64Form::kXml ? xml : url;
}

}  // namespace

void Base64Append(const void* data, size_t size, Base64Form form, std::string* out) {
    const char* alphabet = form == Base64Form::kXml ? kXmlAlphabet : kUrlAlphabet;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    size_t start = out->size();
    // The string is grown to its final length first so the loop can write through a raw pointer;
    // for example, 4 bytes in the XML form add (4+2)/3*4 = 8 characters.
    out->resize(start + Base64Length(size, form));
    char* w = &(*out)[start];
    size_t i = 0;
    // Each three bytes become four six-bit indices: bytes 4D 61 6E form the group 0x4D616E, read
    // as 19, 22, 5, 46.
    for (; i + 3 <= size; i += 3) {
        uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        w[0] = alphabet[group >> 18];
        w[1] = alphabet[(group >> 12) & 63];
        w[2] = alphabet[(group >> 6) & 63];
        w[3] = alphabet[group & 63];
        w += 4;
    }
    // A tail of one byte gives two characters and a tail of two gives three; the unused low bits
    // are zero, as the decoder's strict check demands.
    size_t rest = size - i;
    if (rest == 0) {
        return;
    }
    uint32_t group = uint32_t{in[i]} << 16;
    if (rest == 2) {
        group |= uint32_t{in[i + 1]} << 8;
    }
    *w++ = alphabet[group >> 18];
    *w++ = alphabet[(group >> 12) & 63];
    if (rest == 2) {
        *w++ = alphabet[(group >> 6) & 63];
    }
    // Padding makes the XML text a multiple of four: two '=' after one leftover byte, one after
    // two.
    if (form == Base64Form::kXml) {
        *w++ = '=';
        if (rest == 1) {
            *w++ = '=';
        }
    }
}

namespace {

// Decodes n characters at s into w, which may be s itself: every group of
// four characters is read before its three bytes are written, and writing
// never gets ahead of reading. Returns the end of the bytes, or nullptr.
char* DecodeInto(const unsigned char* s, size_t n, Base64Form form, char* w) {
    // bits gathers the six-bit values of a group that white space has broken up; once pads is
    // above zero, only more padding or white space may follow.
    const Table& table = TableOf(form);
    uint32_t bits = 0;
    int have = 0;  // characters of the group being read
    int pads = 0;
    for (size_t i = 0; i < n;) {
        // Whole groups without white space or padding: the common case.
        while (have == 0 && i + 4 <= n) {
            int a = table[s[i]];
            int b = table[s[i + 1]];
            int c = table[s[i + 2]];
            int d = table[s[i + 3]];
            // Any negative entry (invalid, white space or padding) leaves the fast loop for the
            // character-by-character path below.
            if ((a | b | c | d) < 0) {
                break;
            }
            uint32_t group =
                (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
            w[0] = static_cast<char>(group >> 16);
            w[1] = static_cast<char>(group >> 8);
            w[2] = static_cast<char>(group);
            w += 3;
            i += 4;
        }
        if (i >= n) {
            break;
        }
        // The slow path reads one character at a time, so white space may fall anywhere, even
        // inside a group.
        int value = table[s[i++]];
        if (value >= 0) {
            if (pads > 0) {
                return nullptr;  // data after the padding
            }
            bits = (bits << 6) | uint32_t(value);
            if (++have == 4) {
                w[0] = static_cast<char>(bits >> 16);
                w[1] = static_cast<char>(bits >> 8);
                w[2] = static_cast<char>(bits);
                w += 3;
                have = 0;
                bits = 0;
            }
        } else if (value == kPad) {
            // Padding needs at least two data characters before it and may not push the group past
            // four: 'QQ==' passes, while 'Q===' and 'QQ===' fail.
            if (have < 2 || have + ++pads > 4) {
                return nullptr;
            }
        } else if (value != kSpace) {
            return nullptr;
        }
    }
    // One leftover character holds only six bits, less than a byte. In the XML form, a partial
    // group must also be completed by its padding.
    if (have == 1 || (form == Base64Form::kXml && have != 0 && have + pads != 4)) {
        return nullptr;
    }
    // Two characters hold one byte plus four unused bits that must be zero; in the URL form 'QQ'
    // decodes to 0x41, but 'QR' fails.
    if (have == 2) {
        if ((bits & 0xF) != 0) {
            return nullptr;
        }
        *w++ = static_cast<char>(bits >> 4);
    } else if (have == 3) {
        // Three characters hold two bytes plus two unused bits that must be zero.
        if ((bits & 0x3) != 0) {
            return nullptr;
        }
        *w++ = static_cast<char>(bits >> 10);
        *w++ = static_cast<char>(bits >> 2);
    }
    return w;
}

}  // namespace

bool Base64Decode(std::string_view text, Base64Form form, std::string* out) {
    out->clear();
    // Every four characters give at most three bytes, and the extra three cover a final partial
    // group; for example, 6 characters reserve 6/4*3+3 = 6 bytes.
    out->resize(text.size() / 4 * 3 + 3);
    char* end = DecodeInto(reinterpret_cast<const unsigned char*>(text.data()), text.size(), form,
                           &(*out)[0]);
    if (end == nullptr) {
        out->clear();
        return false;
    }
    // Trims the buffer to the bytes actually written.
    out->resize(static_cast<size_t>(end - out->data()));
    return true;
}

bool Base64DecodeInPlace(char* data, size_t* size, Base64Form form) {
    // On failure *size is left unchanged, though the start of data may already have been
    // overwritten with decoded bytes.
    char* end = DecodeInto(reinterpret_cast<const unsigned char*>(data), *size, form, data);
    if (end == nullptr) {
        return false;
    }
    *size = static_cast<size_t>(end - data);
    return true;
}

}  // namespace orvane::shared

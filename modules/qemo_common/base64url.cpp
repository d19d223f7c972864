/*
 * Encodes bytes as unpadded base64url and decodes such text strictly back, so that each byte
 * sequence has one text and each text at most one byte sequence.
 */
#include "base64url.h"

namespace qemo {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '-') {
        return 62;
    }
    if (c == '_') {
        return 63;
    }
    return -1;
}

}  // namespace

std::string EncodeBase64Url(const uint8_t* data, size_t size) {
    std::string text;
    text.reserve(Base64UrlLength(size));
    size_t i = 0;
    // Three bytes pack into 24 bits, high byte first: 01 02 03 gives 0x010203, split into indices
    // 0, 16, 8, 3, or "AQID".
    for (; i + 3 <= size; i += 3) {
        uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    // A one-byte tail needs two characters (12 bits, the low four zero); a two-byte tail needs
    // three (18 bits, the low two zero).
    if (size - i == 1) {
        uint32_t group = uint32_t{data[i]} << 16;
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
    } else if (size - i == 2) {
        uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
    }
    return text;
}

bool DecodeBase64Url(const char* text, size_t length, std::vector<uint8_t>& out) {
    out.clear();
    // A 4k+1 length ends in a lone character, six bits, too few for a byte.
    if (length % 4 == 1) {
        return false;
    }
    out.reserve(length / 4 * 3 + 2);
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        int value = Value(text[i]);
        if (value < 0) {
            out.clear();
            return false;
        }
        // Bits pile up until eight are held; the top eight leave as a byte and the rest stay
        // masked: "AQ" makes 16 after Q, giving byte 0x01 and leaving 0.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    // What is left over are the unused bits of the last character.
    if (bits != 0) {
        // "AR" leaves bit 1 set, so it is refused while "AQ" decodes.
        out.clear();
        return false;
    }
    return true;
}

}  // namespace qemo

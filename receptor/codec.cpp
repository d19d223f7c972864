/*
 * Thin wrappers over OpenSSL for Base64, SHA-256, random UUIDs and constant-time comparison; each
 * returns text or a bool and keeps OpenSSL's int lengths in range itself.
 */
#include "codec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdio>

namespace receptor {

std::string Base64Encode(std::string_view bytes) {
    // Above this size the encoded length no longer fits the int that EVP_EncodeBlock counts with,
    // so the empty text is returned.
    if (bytes.size() > static_cast<size_t>(INT_MAX / 4 * 3)) {
        return std::string();
    }
    // Four characters per started group of three bytes plus the terminator EVP_EncodeBlock writes:
    // 5 bytes give 8 characters in a 9-byte buffer.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    text.resize(written < 0 ? 0 : static_cast<size_t>(written));
    return text;
}

bool Base64Decode(std::string_view text, std::string* bytes) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            compact.push_back(c);
        }
    }
    // Cleared first, so every false return leaves bytes empty.
    bytes->clear();
    if (compact.empty()) {
        return true;
    }
    if (compact.size() % 4 != 0 || compact.size() > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    size_t padding = 0;
    while (padding < compact.size() && compact[compact.size() - 1 - padding] == '=') {
        ++padding;
    }
    size_t firstPad = compact.find('=');
    // Padding must be the trailing run: QQ== has two pads with the first at 2, accepted, while
    // Q=Q= has one trailing pad but its first = at 1, rejected.
    if (padding > 2 || (firstPad != std::string::npos && firstPad != compact.size() - padding)) {
        return false;
    }
    bytes->resize(compact.size() / 4 * 3);
    int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&(*bytes)[0]),
                                  reinterpret_cast<const unsigned char*>(compact.data()),
                                  static_cast<int>(compact.size()));
    if (decoded < 0 || static_cast<size_t>(decoded) < padding) {
        bytes->clear();
        return false;
    }
    // EVP_DecodeBlock counts the padding as zero bytes of data.
    bytes->resize(static_cast<size_t>(decoded) - padding);
    return true;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string NewUuid() {
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) {
        return std::string();
    }
    // Sets the version nibble to 4 and the top two variant bits to 10.
    raw[6] = static_cast<unsigned char>((raw[6] & 0x0f) | 0x40);
    raw[8] = static_cast<unsigned char>((raw[8] & 0x3f) | 0x80);
    std::string text;
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 layout.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        std::snprintf(pair, sizeof pair, "%02x", raw[i]);
        text += pair;
    }
    return text;
}

bool IsUuid(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = text[i];
        // Only lower-case hex is accepted; the version and variant bits are not checked.
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !hex) {
            return false;
        }
    }
    return true;
}

bool SameSecret(std::string_view a, std::string_view b) {
    // Secrets of different length fail at once; only equal lengths reach the constant-time byte
    // comparison.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace receptor

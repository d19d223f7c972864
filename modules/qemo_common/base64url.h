// Base64url (RFC 4648, section 5) without padding, the printable form of the
// cipher texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qemo {

std::string EncodeBase64Url(const uint8_t* data, size_t size);

// Strict: only the 64 characters of the alphabet, no padding, no white space,
// and the unused low bits of the last character zero, so that every byte
// sequence has exactly one text. False for anything else.
bool DecodeBase64Url(const char* text, size_t length, std::vector<uint8_t>& out);

// Characters of the text for `size` bytes.
constexpr size_t Base64UrlLength(size_t size) {
    return (size * 4 + 2) / 3;
}

}  // namespace qemo

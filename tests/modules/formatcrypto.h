// The primitives that the tests use to read and write the cipher text format
// (FORMAT.md) a second time, apart from the module: OpenSSL's libcrypto on
// Linux, the system's CNG and CryptoAPI base64 on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace formatcrypto {

std::vector<uint8_t> Sha256(const std::string& text);
// AES-256-GCM without additional data: cipher text followed by the 16-byte tag.
std::vector<uint8_t> Seal(const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
                          const std::string& text);
// The reverse; false when the tag does not authenticate.
bool Open(const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
          const std::vector<uint8_t>& sealed, std::string& text);
// Standard base64 with padding, one line.
std::string Base64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Unbase64(const std::string& text);

}  // namespace formatcrypto

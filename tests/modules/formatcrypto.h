// The primitives that the tests use to read and write the cipher text format
// (FORMAT.md) a second time, apart from the module: OpenSSL's libcrypto on
// Linux, the system's CNG and CryptoAPI base64 on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formatcrypto {

std::vector<uint8_t> Sha256(const std::string& text);
// AES-256-GCM without additional data over `size` bytes of `in` into `out`;
// the 16-byte tag is written to `tag` (encrypt) or checked against it
// (decrypt: false when it does not authenticate).
bool Gcm(bool encrypt, const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
         const uint8_t* in, size_t size, uint8_t* out, uint8_t* tag);
// Standard base64 with padding, one line.
std::string Base64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Unbase64(const std::string& text);

// Cipher text followed by the tag.
inline std::vector<uint8_t> Seal(const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
                                 const std::string& text) {
    std::vector<uint8_t> sealed(text.size() + 16);
    Gcm(true, key, nonce, reinterpret_cast<const uint8_t*>(text.data()), text.size(), sealed.data(),
        sealed.data() + text.size());
    return sealed;
}

inline bool Open(const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
                 const std::vector<uint8_t>& sealed, std::string& text) {
    if (sealed.size() < 16) {
        return false;
    }
    size_t size = sealed.size() - 16;
    std::vector<uint8_t> plain(size + 1);
    std::vector<uint8_t> tag(sealed.end() - 16, sealed.end());
    bool ok = Gcm(false, key, nonce, sealed.data(), size, plain.data(), tag.data());
    text.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
    return ok;
}

}  // namespace formatcrypto

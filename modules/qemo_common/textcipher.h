// Encryption of short texts (the proxy password kept in application.properties)
// in the format of FORMAT.md: AES-256-GCM under the SHA-256 digest of the key
// text, a fresh random nonce per text, printed as base64url. Thread-safe.
#pragma once

#include <cstddef>
#include <string>

namespace qemo_common {

// The longest text that is encrypted, in bytes.
const size_t kMaxPlainText = 255;

enum class CipherResult {
    kOk,
    kTooLong,        // the text is longer than kMaxPlainText
    kNotOurFormat,   // the cipher text has the wrong length or characters
    kRejected,       // tampered with, made with another key, or not a text
    kCryptoFailure,  // the system's crypto failed (no random bytes, ...)
};

// `cipherText` receives 38 to 378 printable characters.
CipherResult EncryptText(const char* text, const char* key, std::string& cipherText);

// `text` receives the original text, or nothing when the result is not kOk.
CipherResult DecryptText(const char* cipherText, const char* key, std::string& text);

}  // namespace qemo_common

/*
 * Encrypts a text into nonce, ciphertext and tag laid end to end and printed as base64url, under a
 * key that is the SHA-256 digest of the key text. Decryption checks length and encoding before any
 * crypto. It then authenticates, refuses plaintext holding a NUL, and wipes its plaintext buffer.
 * The derived key is wiped when it leaves scope.
 */
#include "textcipher.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base64.h"
#include "platform.h"

namespace qemo_common {

namespace {

using platform::kDigestSize;
using platform::kNonceSize;
using platform::kTagSize;

// 12 nonce bytes plus 16 tag bytes: 28 bytes around every text.
const size_t kOverhead = kNonceSize + kTagSize;
using orvane::shared::Base64Form;
using orvane::shared::Base64Length;

// 28 bytes encode to 38 unpadded base64url characters. 28 + 255 = 283 bytes encode to 378, the
// bounds the static_assert pins.
const size_t kMinCipherText = Base64Length(kOverhead, Base64Form::kUrl);
const size_t kMaxCipherText = Base64Length(kOverhead + kMaxPlainText, Base64Form::kUrl);

// Holds the derived key and wipes it when it goes.
class Key {
  public:
    explicit Key(const char* text)
        : ok_(platform::Sha256(reinterpret_cast<const uint8_t*>(text), std::strlen(text), bytes_)) {
    }
    ~Key() { platform::Wipe(bytes_, sizeof(bytes_)); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    bool ok() const { return ok_; }
    const uint8_t* bytes() const { return bytes_; }

  private:
    // bytes_ is declared before ok_, so its zero initializer runs before the Sha256 call in ok_'s
    // initializer writes the digest. In the other order the digest would be zeroed.
    uint8_t bytes_[kDigestSize] = {};
    bool ok_;
};

}  // namespace

static_assert(kMinCipherText == 38 && kMaxCipherText == 378, "documented in FORMAT.md");

CipherResult EncryptText(const char* text, const char* key, std::string& cipherText) {
    cipherText.clear();
    // Scans at most 256 bytes, so an overlong text is caught without reading it to its end. A
    // result of 256 means kTooLong.
    size_t size = strnlen(text, kMaxPlainText + 1);
    if (size > kMaxPlainText) {
        return CipherResult::kTooLong;
    }
    Key derived(key);
    // For a 5-byte text, 33 bytes: nonce 0..11, ciphertext 12..16, tag 17..32.
    std::vector<uint8_t> message(kOverhead + size);
    uint8_t* nonce = message.data();
    uint8_t* cipher = nonce + kNonceSize;
    uint8_t* tag = cipher + size;
    if (!derived.ok() || !platform::RandomBytes(nonce, kNonceSize) ||
        !platform::SealAesGcm(derived.bytes(), nonce, reinterpret_cast<const uint8_t*>(text), size,
                              cipher, tag)) {
        return CipherResult::kCryptoFailure;
    }
    orvane::shared::Base64Append(message.data(), message.size(), Base64Form::kUrl, &cipherText);
    return CipherResult::kOk;
}

CipherResult DecryptText(const char* cipherText, const char* key, std::string& text) {
    text.clear();
    // Scans at most 379 characters, one past the longest valid cipher text.
    size_t length = strnlen(cipherText, kMaxCipherText + 1);
    std::string decoded;
    if (length < kMinCipherText || length > kMaxCipherText ||
        !orvane::shared::Base64Decode(std::string_view(cipherText, length), Base64Form::kUrl,
                                      &decoded) ||
        decoded.size() < kOverhead) {
        return CipherResult::kNotOurFormat;
    }
    std::vector<uint8_t> message(decoded.begin(), decoded.end());
    Key derived(key);
    if (!derived.ok()) {
        return CipherResult::kCryptoFailure;
    }
    // Both bounds were checked above, so this cannot underflow. For example, 38 characters decode
    // to 28 bytes, giving an empty text.
    size_t size = message.size() - kOverhead;
    const uint8_t* nonce = message.data();
    const uint8_t* cipher = nonce + kNonceSize;
    const uint8_t* tag = cipher + size;
    // One spare byte keeps the buffer real when the text is empty: EVP reads
    // a null output as additional data.
    std::vector<uint8_t> plain(size + 1);
    if (!platform::OpenAesGcm(derived.bytes(), nonce, cipher, size, tag, plain.data())) {
        return CipherResult::kRejected;
    }
    // Our texts are C strings: a NUL inside could not have come from us.
    bool hasNul = std::memchr(plain.data(), 0, size) != nullptr;
    if (!hasNul) {
        text.assign(plain.begin(), plain.begin() + size);
    }
    // The spare byte is wiped as well. Only `text` keeps the plaintext, for the caller.
    platform::Wipe(plain.data(), plain.size());
    return hasNul ? CipherResult::kRejected : CipherResult::kOk;
}

}  // namespace qemo_common

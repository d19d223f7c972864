/*
 * Implements the test-side SHA-256, AES-256-GCM and base64 primitives with OpenSSL's EVP calls,
 * each function standing alone with no shared state. Gcm creates and frees its own cipher context
 * on every call. The base64 pair sizes its buffers from the input length and then trims them to
 * the length EVP reports.
 */
#include <openssl/evp.h>

#include "formatcrypto.h"

namespace formatcrypto {

std::vector<uint8_t> Sha256(const std::string& text) {
    std::vector<uint8_t> digest(32);
    unsigned int length = 0;
    // The reported length is ignored, because a SHA-256 digest is always 32 bytes.
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

bool Gcm(bool encrypt, const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
         const uint8_t* in, size_t size, uint8_t* out, uint8_t* tag) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int tail = 0;
    bool ok;
    if (encrypt) {
        // The && chain stops at the first failing step, and the context is freed either way.
        ok = EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) &&
             EVP_EncryptUpdate(context, out, &length, in, static_cast<int>(size)) &&
             EVP_EncryptFinal_ex(context, out + length, &tail) &&
             EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag);
    } else {
        // The expected tag must be set before DecryptFinal_ex, which does the check and returns 1
        // only when the tag authenticates.
        ok = EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) &&
             EVP_DecryptUpdate(context, out, &length, in, static_cast<int>(size)) &&
             EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, tag) &&
             EVP_DecryptFinal_ex(context, out + length, &tail) == 1;
    }
    EVP_CIPHER_CTX_free(context);
    return ok;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
    // Example: 5 bytes need 4*((5+2)/3) = 8 characters, plus 1 for the terminator that EncodeBlock
    // writes.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), bytes.data(),
                                 static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::vector<uint8_t> Unbase64(const std::string& text) {
    std::vector<uint8_t> bytes(text.size() / 4 * 3);
    int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<int>(text.size()));
    // Invalid input gives an empty vector, the same result as empty input.
    if (length < 0) {
        return {};
    }
    // DecodeBlock keeps the bytes that the padding stands for.
    size_t padding = 0;
    // Example: 8 characters ending in "==" decode to 6 bytes. Two padding characters are counted,
    // leaving 4 bytes.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) {
        ++padding;
    }
    bytes.resize(static_cast<size_t>(length) - padding);
    return bytes;
}

}  // namespace formatcrypto

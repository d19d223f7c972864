#include <openssl/evp.h>

#include "formatcrypto.h"

namespace formatcrypto {

std::vector<uint8_t> Sha256(const std::string& text) {
    std::vector<uint8_t> digest(32);
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

std::vector<uint8_t> Seal(const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
                          const std::string& text) {
    std::vector<uint8_t> sealed(text.size() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    EVP_EncryptUpdate(context, sealed.data(), &length,
                      reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(context, sealed.data() + length, &length);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + text.size());
    EVP_CIPHER_CTX_free(context);
    return sealed;
}

bool Open(const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
          const std::vector<uint8_t>& sealed, std::string& text) {
    if (sealed.size() < 16) {
        return false;
    }
    size_t size = sealed.size() - 16;
    std::vector<uint8_t> plain(size + 1);
    std::vector<uint8_t> tag(sealed.end() - 16, sealed.end());
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    EVP_DecryptUpdate(context, plain.data(), &length, sealed.data(), static_cast<int>(size));
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    bool ok = EVP_DecryptFinal_ex(context, plain.data() + length, &length) == 1;
    EVP_CIPHER_CTX_free(context);
    text.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
    return ok;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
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
    if (length < 0) {
        return {};
    }
    // DecodeBlock keeps the bytes that the padding stands for.
    size_t padding = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) {
        ++padding;
    }
    bytes.resize(static_cast<size_t>(length) - padding);
    return bytes;
}

}  // namespace formatcrypto

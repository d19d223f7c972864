/*
 * Implements the same primitives with the system's CNG calls for SHA-256 and AES-256-GCM, and
 * CryptoAPI's string conversions for base64. Each Gcm call opens an AES provider, sets GCM
 * chaining, makes a key, runs one encrypt or decrypt, and releases its handles through Release
 * whether or not a step failed. An empty input is replaced by a one-byte spare buffer, so no call
 * gets a null pointer.
 */
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: bcrypt.h and wincrypt.h build on its types.
#include <bcrypt.h>
#include <wincrypt.h>

#include "formatcrypto.h"

namespace formatcrypto {

namespace {

// Key handle of AES-256-GCM; the caller destroys key and provider.
bool GcmKey(const std::vector<uint8_t>& key, BCRYPT_ALG_HANDLE& provider,
            BCRYPT_KEY_HANDLE& handle) {
    // Both handles start null so Release can tell which ones were created when the && chain stops
    // partway.
    provider = nullptr;
    handle = nullptr;
    // An NTSTATUS of zero or more means success, so each step is tested with >= 0.
    return BCryptOpenAlgorithmProvider(&provider, BCRYPT_AES_ALGORITHM, nullptr, 0) >= 0 &&
           BCryptSetProperty(provider, BCRYPT_CHAINING_MODE,
                             reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                             sizeof(BCRYPT_CHAIN_MODE_GCM), 0) >= 0 &&
           BCryptGenerateSymmetricKey(provider, &handle, nullptr, 0, const_cast<PUCHAR>(key.data()),
                                      static_cast<ULONG>(key.size()), 0) >= 0;
}

void Release(BCRYPT_ALG_HANDLE provider, BCRYPT_KEY_HANDLE handle) {
    if (handle != nullptr) {
        BCryptDestroyKey(handle);
    }
    if (provider != nullptr) {
        BCryptCloseAlgorithmProvider(provider, 0);
    }
}

}  // namespace

bool Gcm(bool encrypt, const std::vector<uint8_t>& key, const std::vector<uint8_t>& nonce,
         const uint8_t* in, size_t size, uint8_t* out, uint8_t* tag) {
    BCRYPT_ALG_HANDLE provider;
    BCRYPT_KEY_HANDLE handle;
    bool ok = GcmKey(key, provider, handle);
    if (ok) {
        BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
        // The macro fills in the structure's size and version fields, and zeroes the rest, before
        // the nonce and tag are set.
        BCRYPT_INIT_AUTH_MODE_INFO(info);
        info.pbNonce = const_cast<PUCHAR>(nonce.data());
        info.cbNonce = static_cast<ULONG>(nonce.size());
        // On encrypt, CNG writes the 16-byte tag here. On decrypt, it compares the data against
        // this tag and the call fails when they do not match.
        info.pbTag = tag;
        info.cbTag = 16;
        uint8_t spareIn = 0;
        uint8_t spareOut = 0;
        // Example: Seal on empty text calls this with size 0. The spare bytes stand in for the
        // buffers while the length stays 0, and a 16-byte tag is still produced.
        PUCHAR input = size == 0 ? &spareIn : const_cast<PUCHAR>(in);
        PUCHAR output = size == 0 ? &spareOut : out;
        ULONG written = 0;
        ok = (encrypt ? BCryptEncrypt(handle, input, static_cast<ULONG>(size), &info, nullptr, 0,
                                      output, static_cast<ULONG>(size), &written, 0)
                      : BCryptDecrypt(handle, input, static_cast<ULONG>(size), &info, nullptr, 0,
                                      output, static_cast<ULONG>(size), &written, 0)) >= 0;
    }
    // Release runs even when GcmKey failed, and it skips handles that are still null.
    Release(provider, handle);
    return ok;
}

std::vector<uint8_t> Sha256(const std::string& text) {
    std::vector<uint8_t> digest(32);
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The hashed length is text.size(), so the added terminator never enters the digest.
    std::string copy = text + '\0';  // never a null buffer
    if (BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 &&
        BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0) >= 0) {
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(&copy[0]), static_cast<ULONG>(text.size()),
                       0);
        // If the provider or hash cannot be opened, the returned digest stays 32 zero bytes.
        BCryptFinishHash(hash, digest.data(), 32, 0);
    }
    if (hash != nullptr) {
        BCryptDestroyHash(hash);
    }
    if (provider != nullptr) {
        BCryptCloseAlgorithmProvider(provider, 0);
    }
    return digest;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
    // CRYPT_STRING_NOCRLF keeps the output on one line, as the header requires.
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    BYTE spare = 0;
    const BYTE* data = bytes.empty() ? &spare : bytes.data();
    // The first call passes no buffer and only asks for the length, which includes a terminator.
    // The second call reports the length without it, and resize trims to that.
    if (!CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &length)) {
        return std::string();
    }
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, &text[0], &length)) {
        return std::string();
    }
    text.resize(length);
    return text;
}

std::vector<uint8_t> Unbase64(const std::string& text) {
    DWORD length = 0;
    // This uses the same two-call pattern as Base64: size first, then decode, with any failure
    // giving an empty vector.
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              nullptr, &length, nullptr, nullptr)) {
        return {};
    }
    std::vector<uint8_t> bytes(length);
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              bytes.data(), &length, nullptr, nullptr)) {
        return {};
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace formatcrypto

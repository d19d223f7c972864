// qemo_common.dll on Windows: the system's own crypto (CNG, BCrypt*) and
// Win32 files. Written for Windows 7 and later: the hash goes through
// BCryptCreateHash, since BCryptHash came with Windows 10.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: bcrypt.h builds on its types.
#include <bcrypt.h>

#include <algorithm>
#include <climits>

#include "platform.h"

namespace qemo_common::platform {

namespace {

bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

// Every size here is a few hundred bytes, far below what CNG takes as ULONG.
bool FitsUlong(size_t size) {
    return size <= static_cast<size_t>(ULONG_MAX);
}

// An algorithm provider, closed when the object goes.
class Provider {
  public:
    explicit Provider(LPCWSTR algorithm) {
        if (!Succeeded(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0))) {
            handle_ = nullptr;
        }
    }
    ~Provider() {
        if (handle_ != nullptr) {
            BCryptCloseAlgorithmProvider(handle_, 0);
        }
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    BCRYPT_ALG_HANDLE get() const { return handle_; }

  private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// An AES-256 key in GCM mode, destroyed (and its material wiped by the
// system) when the object goes.
class GcmKey {
  public:
    explicit GcmKey(const uint8_t key[kDigestSize]) : provider_(BCRYPT_AES_ALGORITHM) {
        if (provider_.get() == nullptr) {
            return;
        }
        // The property value is the mode's name with its terminator.
        if (!Succeeded(BCryptSetProperty(
                provider_.get(), BCRYPT_CHAINING_MODE,
                reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                sizeof(BCRYPT_CHAIN_MODE_GCM), 0))) {
            return;
        }
        if (!Succeeded(BCryptGenerateSymmetricKey(provider_.get(), &handle_, nullptr, 0,
                                                  const_cast<PUCHAR>(key), kDigestSize, 0))) {
            handle_ = nullptr;
        }
    }
    ~GcmKey() {
        if (handle_ != nullptr) {
            BCryptDestroyKey(handle_);
        }
    }
    GcmKey(const GcmKey&) = delete;
    GcmKey& operator=(const GcmKey&) = delete;

    BCRYPT_KEY_HANDLE get() const { return handle_; }

  private:
    Provider provider_;
    BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// Nonce and tag travel beside the data; the structure only points at them.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO GcmInfo(const uint8_t nonce[kNonceSize], uint8_t* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = const_cast<PUCHAR>(nonce);
    info.cbNonce = kNonceSize;
    info.pbTag = tag;
    info.cbTag = kTagSize;
    return info;
}

// CNG may refuse a null buffer even for no bytes; an empty text is legal.
PUCHAR NonNull(const uint8_t* data, uint8_t& spare) {
    return data != nullptr ? const_cast<PUCHAR>(data) : &spare;
}

bool IsMissingError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool Sha256(const uint8_t* data, size_t size, uint8_t digest[kDigestSize]) {
    Provider provider(BCRYPT_SHA256_ALGORITHM);
    if (provider.get() == nullptr || !FitsUlong(size)) {
        return false;
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Succeeded(BCryptCreateHash(provider.get(), &hash, nullptr, 0, nullptr, 0, 0))) {
        return false;
    }
    uint8_t spare = 0;
    bool ok = Succeeded(BCryptHashData(hash, NonNull(data, spare), static_cast<ULONG>(size), 0)) &&
              Succeeded(BCryptFinishHash(hash, digest, kDigestSize, 0));
    BCryptDestroyHash(hash);
    return ok;
}

bool RandomBytes(uint8_t* out, size_t size) {
    return FitsUlong(size) && Succeeded(BCryptGenRandom(nullptr, out, static_cast<ULONG>(size),
                                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool SealAesGcm(const uint8_t key[kDigestSize], const uint8_t nonce[kNonceSize],
                const uint8_t* plain, size_t size, uint8_t* cipher, uint8_t tag[kTagSize]) {
    GcmKey gcmKey(key);
    if (gcmKey.get() == nullptr || !FitsUlong(size)) {
        return false;
    }
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = GcmInfo(nonce, tag);
    uint8_t spareIn = 0;
    uint8_t spareOut = 0;
    ULONG written = 0;
    return Succeeded(BCryptEncrypt(gcmKey.get(), NonNull(plain, spareIn), static_cast<ULONG>(size),
                                   &info, nullptr, 0, cipher != nullptr ? cipher : &spareOut,
                                   static_cast<ULONG>(size), &written, 0)) &&
           written == size;
}

bool OpenAesGcm(const uint8_t key[kDigestSize], const uint8_t nonce[kNonceSize],
                const uint8_t* cipher, size_t size, const uint8_t tag[kTagSize], uint8_t* plain) {
    GcmKey gcmKey(key);
    uint8_t expected[kTagSize];
    std::copy(tag, tag + kTagSize, expected);
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = GcmInfo(nonce, expected);
    uint8_t spareIn = 0;
    uint8_t spareOut = 0;
    ULONG written = 0;
    // A tag that does not authenticate the data fails the call
    // (STATUS_AUTH_TAG_MISMATCH).
    bool ok =
        gcmKey.get() != nullptr && FitsUlong(size) &&
        Succeeded(BCryptDecrypt(gcmKey.get(), NonNull(cipher, spareIn), static_cast<ULONG>(size),
                                &info, nullptr, 0, plain != nullptr ? plain : &spareOut,
                                static_cast<ULONG>(size), &written, 0)) &&
        written == size;
    if (!ok && plain != nullptr) {
        Wipe(plain, size);
    }
    return ok;
}

void Wipe(void* data, size_t size) {
    SecureZeroMemory(data, size);
}

zip_t* OpenArchive(const char* path, OpenOutcome& outcome) {
    // Folders, devices ("NUL", "COM1") and pipes are no archive files.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        outcome = IsMissingError(GetLastError()) ? OpenOutcome::kMissing : OpenOutcome::kUnreadable;
        return nullptr;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        outcome = OpenOutcome::kMissing;
        return nullptr;
    }
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        outcome = IsMissingError(GetLastError()) ? OpenOutcome::kMissing : OpenOutcome::kUnreadable;
        return nullptr;
    }
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        outcome = OpenOutcome::kMissing;
        return nullptr;
    }
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        outcome = OpenOutcome::kUnreadable;
        return nullptr;
    }
    // libzip takes a file of no bytes for an archive without entries; it
    // holds no archive at all.
    if (size.QuadPart == 0) {
        CloseHandle(file);
        outcome = OpenOutcome::kNotZip;
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_win32handle_create(file, 0, -1, &error);
    if (source == nullptr) {
        CloseHandle(file);
        zip_error_fini(&error);
        outcome = OpenOutcome::kUnreadable;
        return nullptr;
    }
    zip_error_fini(&error);
    return OpenFromSource(source, outcome);
}

}  // namespace qemo_common::platform

// libqemo_common on Linux: OpenSSL's libcrypto and POSIX files.
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "platform.h"

namespace qemo_common::platform {

namespace {

// Deleter for the unique_ptr below, so every early exit from the && chains frees the EVP context.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Every size here is a few hundred bytes, far below what EVP takes as int.
bool FitsInt(size_t size) {
    // RAND_bytes and the EVP update calls take int lengths; a size above INT_MAX would wrap when
    // cast, so it is reported as a failure.
    return size <= static_cast<size_t>(INT_MAX);
}

}  // namespace

bool Sha256(const uint8_t* data, size_t size, uint8_t digest[kDigestSize]) {
    unsigned int length = 0;
    // Success needs both a return of 1 and exactly 32 digest bytes written.
    return EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) == 1 &&
           length == kDigestSize;
}

bool RandomBytes(uint8_t* out, size_t size) {
    return FitsInt(size) && RAND_bytes(out, static_cast<int>(size)) == 1;
}

bool SealAesGcm(const uint8_t key[kDigestSize], const uint8_t nonce[kNonceSize],
                const uint8_t* plain, size_t size, uint8_t* cipher, uint8_t tag[kTagSize]) {
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int tail = 0;
    // The && chain stops at the first failing step. The nonce length is set between the two inits,
    // before key and nonce are given. In GCM, Update writes as many bytes as it reads and Final
    // writes none, so `length == size` and `tail == 0` mean `cipher` needs exactly `size` bytes.
    // The tag is read only after Final.
    return context && FitsInt(size) &&
           EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
           EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key, nonce) == 1 &&
           EVP_EncryptUpdate(context.get(), cipher, &length, plain, static_cast<int>(size)) == 1 &&
           static_cast<size_t>(length) == size &&
           EVP_EncryptFinal_ex(context.get(), cipher + length, &tail) == 1 && tail == 0 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
}

bool OpenAesGcm(const uint8_t key[kDigestSize], const uint8_t nonce[kNonceSize],
                const uint8_t* cipher, size_t size, const uint8_t tag[kTagSize], uint8_t* plain) {
    CipherContext context(EVP_CIPHER_CTX_new());
    uint8_t expected[kTagSize];
    // SET_TAG takes a non-const pointer, so a local copy goes to OpenSSL and the caller's tag is
    // left alone.
    std::copy(tag, tag + kTagSize, expected);
    int length = 0;
    int tail = 0;
    // Update writes plaintext into `plain` before anything is authenticated. Only DecryptFinal,
    // after SET_TAG, checks the tag, so bytes in `plain` mean nothing until `ok` is true.
    bool ok =
        context && FitsInt(size) &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key, nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), plain, &length, cipher, static_cast<int>(size)) == 1 &&
        static_cast<size_t>(length) == size &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, expected) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plain + length, &tail) == 1 && tail == 0;
    if (!ok) {
        // Clears whatever unauthenticated plaintext Update wrote, and does so whichever step
        // failed.
        Wipe(plain, size);
    }
    return ok;
}

void Wipe(void* data, size_t size) {
    OPENSSL_cleanse(data, size);
}

zip_t* OpenArchive(const char* path, OpenOutcome& outcome) {
    // O_NONBLOCK keeps a FIFO or a device from blocking the open; only a
    // regular file gets as far as libzip.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A path that names nothing (or is too long or loops through links) counts as missing. Any
        // other errno, such as a permission error, counts as unreadable.
        outcome = (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
                      ? OpenOutcome::kMissing
                      : OpenOutcome::kUnreadable;
        return nullptr;
    }
    struct stat info;
    // open with O_RDONLY can succeed on a directory, so this check is where folders, FIFOs and
    // devices are turned away. A failed fstat is treated the same way.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        outcome = OpenOutcome::kMissing;
        return nullptr;
    }
    // libzip takes a file of no bytes for an archive without entries; it
    // holds no archive at all.
    if (info.st_size == 0) {
        close(fd);
        outcome = OpenOutcome::kNotZip;
        return nullptr;
    }
    // On success the FILE owns fd and fclose will close it. On failure fd is still ours, hence
    // close.
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        outcome = OpenOutcome::kUnreadable;
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    // Offset 0 and length -1 hand libzip the whole file. If this fails the FILE is still ours to
    // close. On success the source owns it.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
    if (source == nullptr) {
        fclose(file);
        zip_error_fini(&error);
        outcome = OpenOutcome::kUnreadable;
        return nullptr;
    }
    zip_error_fini(&error);
    // From here the source belongs to OpenFromSource, which frees it if the archive will not open.
    return OpenFromSource(source, outcome);
}

}  // namespace qemo_common::platform

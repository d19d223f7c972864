// What libqemo_common needs from the operating system: a SHA-256 digest,
// random bytes, AES-256-GCM, and opening a ZIP archive for reading. The one
// seam to the platform: platform_posix.cpp uses OpenSSL's libcrypto and POSIX
// files; a Windows build adds platform_windows.cpp with the system's own
// crypto behind the same functions. All are safe to call from any thread.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>

namespace qemo_common::platform {

const size_t kDigestSize = 32;  // SHA-256, also the AES-256 key size
const size_t kNonceSize = 12;
const size_t kTagSize = 16;

bool Sha256(const uint8_t* data, size_t size, uint8_t digest[kDigestSize]);

// Bytes from the system's cryptographic random source.
bool RandomBytes(uint8_t* out, size_t size);

// AES-256-GCM without additional data. `cipher` receives `size` bytes.
bool SealAesGcm(const uint8_t key[kDigestSize], const uint8_t nonce[kNonceSize],
                const uint8_t* plain, size_t size, uint8_t* cipher, uint8_t tag[kTagSize]);

// The reverse; false when the tag does not authenticate the data under the
// key, and then `plain` holds nothing of the message.
bool OpenAesGcm(const uint8_t key[kDigestSize], const uint8_t nonce[kNonceSize],
                const uint8_t* cipher, size_t size, const uint8_t tag[kTagSize], uint8_t* plain);

// Overwrites secrets in a way the compiler does not remove.
void Wipe(void* data, size_t size);

enum class OpenOutcome {
    kOpened,
    kMissing,     // nothing at the path, or not a regular file (a folder, a device)
    kNotZip,      // a file that libzip does not accept as a consistent archive
    kUnreadable,  // a file that cannot be opened or read
};

// Opens the regular file at `path` as a ZIP archive, read-only and with
// libzip's consistency check (ZIP_RDONLY | ZIP_CHECKCONS). Never blocks on a
// FIFO or device. The archive is returned only with kOpened; the caller
// releases it with zip_discard.
zip_t* OpenArchive(const char* path, OpenOutcome& outcome);

// The part of OpenArchive that is the same on every system (zipcheck.cpp):
// opens the archive of `source` read-only with the consistency check. The
// source is the archive's from then on, and freed (closing its file) when
// the archive cannot be opened.
zip_t* OpenFromSource(zip_source_t* source, OpenOutcome& outcome);

}  // namespace qemo_common::platform

// libqemo_common: text encryption and the check of the ZIP file to send, for
// the controller, which loads it by name at run time. Entry points, exported
// with C linkage (signatures in wsrecords.h), and what they return:
//
// DoEncryptStr(text, result, key), DoDecryptStr(text, result, key)
//   `result` (ORVANE_RESULT_BUFFER_SIZE bytes) always receives a NUL-terminated
//   text when it is not null: the cipher text or the original text, or the
//   empty text on any failure. Format of the cipher text: FORMAT.md.
//     0  done
//   -30  a null argument
//   -31  DoEncryptStr: the text is longer than 255 bytes
//   -32  DoDecryptStr: not a cipher text of ours (length, characters)
//   -33  DoDecryptStr: tampered with, made with another key, or not a text
//   -34  the system's crypto failed
//
// XValidateZip(path)
//     0  a ZIP archive with exactly one entry, an XML file with a plain name
//   -20  no file at the path (also a null or empty path, or a folder)
//   -21  the archive holds more than one entry
//   -22  the one entry is not an XML file: its name does not end in ".xml"
//        (in any case), or it is absolute or holds an empty, "." or ".."
//        folder part, a drive, a NUL byte, a control character or a
//        character that a Windows file name cannot hold, or the entry is a
//        folder or a symbolic link (folder parts themselves are fine)
//   -23  an archive without entries
//   -24  not a ZIP archive: another kind of file, an empty file, a truncated
//        or inconsistent archive, data before the archive
//   -25  the entry cannot be read back intact: CRC or size differ from the
//        directory, damaged compressed data, encrypted, or compressed with a
//        method libzip lacks
//   -26  the entry declares more than 64 MiB of content (refused unread)
//   -27  the file exists but cannot be read
//   -1 is never returned: the controller reports it as a missing module.
//
// DoEncryptFile(a, b, c), DoDecryptFile(a, b, c), XZipFiles(a, b, c),
// XUnZipFiles(a, b)
//   -40  not supported; the arguments are not looked at.
//
// No entry point throws, and none keeps state between calls.
#include <cstring>
#include <string>
#include <type_traits>

#include "faulthook.h"
#include "noexcept_boundary.h"
#include "platform.h"
#include "textcipher.h"
#include "wsrecords.h"
#include "zipcheck.h"

namespace {

using qemo_common::CipherResult;
using qemo_common::ZipVerdict;

int CipherCode(CipherResult result) {
    switch (result) {
        case CipherResult::kOk:
            return ORVANE_CIPHER_DONE;
        case CipherResult::kTooLong:
            return ORVANE_CIPHER_TOO_LONG;
        case CipherResult::kNotOurFormat:
            return ORVANE_CIPHER_NOT_OURS;
        case CipherResult::kRejected:
            return ORVANE_CIPHER_REJECTED;
        case CipherResult::kCryptoFailure:
            break;
    }
    return ORVANE_CIPHER_CRYPTO_FAILED;
}

int ZipCode(ZipVerdict verdict) {
    switch (verdict) {
        case ZipVerdict::kValid:
            return ORVANE_ZIP_VALID;
        case ZipVerdict::kMissing:
            return ORVANE_ZIP_MISSING;
        case ZipVerdict::kSeveralEntries:
            return ORVANE_ZIP_SEVERAL_ENTRIES;
        case ZipVerdict::kNotXml:
            return ORVANE_ZIP_NOT_XML;
        case ZipVerdict::kEmpty:
            return ORVANE_ZIP_EMPTY;
        case ZipVerdict::kNotZip:
            return ORVANE_ZIP_NOT_ZIP;
        case ZipVerdict::kEntryDamaged:
            return ORVANE_ZIP_ENTRY_DAMAGED;
        case ZipVerdict::kEntryTooLarge:
            return ORVANE_ZIP_ENTRY_TOO_LARGE;
        case ZipVerdict::kUnreadable:
            break;
    }
    return ORVANE_ZIP_UNREADABLE;
}

// Both directions share the handling of arguments and of the result buffer.
template <typename Transform>
int TextOperation(const char* text, char* result, const char* key, Transform&& transform) {
    if (result == nullptr) {
        return ORVANE_CIPHER_NULL_ARGUMENT;
    }
    result[0] = '\0';
    if (text == nullptr || key == nullptr) {
        return ORVANE_CIPHER_NULL_ARGUMENT;
    }
    return orvane::shared::CallContained(
        [&] {
            std::string out;
            CipherResult outcome = transform(text, key, out);
            if (outcome == CipherResult::kOk && out.size() < ORVANE_RESULT_BUFFER_SIZE) {
                std::memcpy(result, out.c_str(), out.size() + 1);
            }
            qemo_common::platform::Wipe(&out[0], out.size());
            return CipherCode(outcome);
        },
        [&] {
            result[0] = '\0';
            return CipherCode(CipherResult::kCryptoFailure);
        });
}

}  // namespace

extern "C" {

ORVANE_MODULE_EXPORT int DoEncryptStr(const char* text, char* result, const char* key) {
    return TextOperation(text, result, key, qemo_common::EncryptText);
}

ORVANE_MODULE_EXPORT int DoDecryptStr(const char* text, char* result, const char* key) {
    return TextOperation(text, result, key, qemo_common::DecryptText);
}

ORVANE_MODULE_EXPORT int XValidateZip(const char* zipPath) {
    return orvane::shared::CallContained([&] { return ZipCode(qemo_common::ValidateZip(zipPath)); },
                                         [] { return ZipCode(ZipVerdict::kUnreadable); });
}

ORVANE_MODULE_EXPORT int DoEncryptFile(int32_t, int32_t, int32_t) {
    return ORVANE_NOT_SUPPORTED;
}

ORVANE_MODULE_EXPORT int DoDecryptFile(int32_t, int32_t, int32_t) {
    return ORVANE_NOT_SUPPORTED;
}

ORVANE_MODULE_EXPORT int XZipFiles(int32_t, int32_t, int32_t) {
    return ORVANE_NOT_SUPPORTED;
}

ORVANE_MODULE_EXPORT int XUnZipFiles(int32_t, int32_t) {
    return ORVANE_NOT_SUPPORTED;
}

// A test hook: makes the opening of the ZIP file fail when `hook` says so
// (XValidateZip then answers -27); null switches it off.
ORVANE_MODULE_EXPORT void OrvaneModuleSetFaultHook(OrvaneFaultHook hook) {
    orvane::shared::SetFaultHook(hook);
}

}  // extern "C"

// The controller binds them through these types.
static_assert(std::is_same_v<decltype(&DoEncryptStr), DoEncryptStr_t>);
static_assert(std::is_same_v<decltype(&DoDecryptStr), DoDecryptStr_t>);
static_assert(std::is_same_v<decltype(&XValidateZip), XValidateZip_t>);
static_assert(std::is_same_v<decltype(&DoEncryptFile), DoEncryptFile_t>);
static_assert(std::is_same_v<decltype(&DoDecryptFile), DoDecryptFile_t>);
static_assert(std::is_same_v<decltype(&XZipFiles), XZipFiles_t>);
static_assert(std::is_same_v<decltype(&XUnZipFiles), XUnZipFiles_t>);

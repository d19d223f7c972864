// Stand-in for qemo_common in the controller's tests. The "cipher" is a
// readable transformation, so tests can check what the controller passed:
// DoEncryptStr gives "ENC[" key "]" text padded to at least 24 characters.
// Built twice: complete, and (ORVANE_FAKE_PARTIAL) without XValidateZip.
#include <cstdlib>
#include <cstring>
#include <string>

#include "wsrecords.h"

namespace {
void Answer(char* result, const std::string& text) {
    std::strncpy(result, text.c_str(), ORVANE_RESULT_BUFFER_SIZE - 1);
    result[ORVANE_RESULT_BUFFER_SIZE - 1] = '\0';
}
const std::string kPrefix = "ENC[";
}  // namespace

extern "C" {
ORVANE_MODULE_EXPORT int DoEncryptStr(const char* text, char* result, const char* key) {
    Answer(result, kPrefix + key + "]" + text);
    return 0;
}
ORVANE_MODULE_EXPORT int DoDecryptStr(const char* text, char* result, const char* key) {
    std::string cipher = text;
    std::string head = kPrefix + key + "]";
    bool ours = cipher.compare(0, head.size(), head) == 0;
    Answer(result, ours ? cipher.substr(head.size()) : "");
    return ours ? ORVANE_CIPHER_DONE : ORVANE_CIPHER_REJECTED;
}
#ifndef ORVANE_FAKE_PARTIAL
// The code comes from ORVANE_FAKE_ZIP_CODE when set, else 0 for an existing file
// and -20 for a missing one.
ORVANE_MODULE_EXPORT int XValidateZip(const char* path) {
    if (const char* code = std::getenv("ORVANE_FAKE_ZIP_CODE")) {
        return std::atoi(code);
    }
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return -20;
    }
    std::fclose(file);
    return 0;
}
#endif
ORVANE_MODULE_EXPORT int DoEncryptFile(int32_t a, int32_t b, int32_t c) {
    return a + b + c;
}
ORVANE_MODULE_EXPORT int DoDecryptFile(int32_t a, int32_t b, int32_t c) {
    return a * b * c;
}
ORVANE_MODULE_EXPORT int XZipFiles(int32_t a, int32_t b, int32_t c) {
    return a - b - c;
}
ORVANE_MODULE_EXPORT int XUnZipFiles(int32_t a, int32_t b) {
    return a - b;
}
}

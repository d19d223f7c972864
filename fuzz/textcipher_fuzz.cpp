// The text decryption of qemo_common (DoDecryptStr and the DecryptText behind
// it) on arbitrary text: the result is the empty text or a clear text that
// could have been encrypted, never a crash. The first byte picks the mode:
// even, the rest is a cipher text under a fixed key; odd, the rest is a clear
// text that is encrypted and must decrypt to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textcipher.h"
#include "wsrecords.h"

extern "C" int DoEncryptStr(const char* text, char* result, const char* key);
extern "C" int DoDecryptStr(const char* text, char* result, const char* key);

namespace {

const char kKey[] = "clave-de-prueba";

void CheckDecryption(const std::string& cipherText) {
    std::string text = "left over";
    qemo_common::CipherResult result = qemo_common::DecryptText(cipherText.c_str(), kKey, text);
    if (result != qemo_common::CipherResult::kOk && !text.empty()) {
        std::abort();
    }
    if (text.size() > qemo_common::kMaxPlainText || text.find('\0') != std::string::npos) {
        std::abort();
    }
    char buffer[ORVANE_RESULT_BUFFER_SIZE];
    std::memset(buffer, 'x', sizeof(buffer));
    int code = DoDecryptStr(cipherText.c_str(), buffer, kKey);
    if (std::memchr(buffer, '\0', sizeof(buffer)) == nullptr || (code != 0 && buffer[0] != '\0') ||
        (code == 0 && text != buffer)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // C strings: the entry points never see what follows a NUL.
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    rest = rest.c_str();
    if ((data[0] & 1) == 0) {
        CheckDecryption(rest);
        return 0;
    }
    char cipher[ORVANE_RESULT_BUFFER_SIZE];
    int code = DoEncryptStr(rest.c_str(), cipher, kKey);
    if (code != 0) {
        if (rest.size() <= qemo_common::kMaxPlainText || cipher[0] != '\0') {
            std::abort();
        }
        return 0;
    }
    char clear[ORVANE_RESULT_BUFFER_SIZE];
    if (DoDecryptStr(cipher, clear, kKey) != 0 || rest != clear) {
        std::abort();
    }
    CheckDecryption(cipher);
    return 0;
}

// Stand-in for qemo_winipcfg in the controller's tests. Its answers come from
// environment variables so that each test can describe the machine it needs:
// ORVANE_FAKE_NICS (the "|"-separated list) and ORVANE_FAKE_DEFAULT.
#include <cstdlib>
#include <cstring>
#include <string>

#include "wsrecords.h"

namespace {
void Answer(char* result, const std::string& text) {
    std::strncpy(result, text.c_str(), ORVANE_RESULT_BUFFER_SIZE - 1);
    result[ORVANE_RESULT_BUFFER_SIZE - 1] = '\0';
}
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}
}  // namespace

extern "C" {
ORVANE_MODULE_EXPORT int Winipcfg_GetNicAll(char* result) {
    Answer(result, Env("ORVANE_FAKE_NICS"));
    return 0;
}
ORVANE_MODULE_EXPORT int Winipcfg_GetNicDefault(char* result) {
    Answer(result, Env("ORVANE_FAKE_DEFAULT"));
    return 0;
}
// "long" answers with 511 characters, to show the buffer is returned whole.
ORVANE_MODULE_EXPORT int Winipcfg_GetIP(const char* name, char* result) {
    Answer(result,
           std::strcmp(name, "long") == 0 ? std::string(511, 'L') : std::string("ip-of-") + name);
    return 0;
}
ORVANE_MODULE_EXPORT int Winipcfg_GetMAC(const char* name, char* result) {
    Answer(result, std::string("mac-of-") + name);
    return 0;
}
}

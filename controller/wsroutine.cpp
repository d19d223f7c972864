/*
 * Calls into three shared libraries by name. Each operation loads its module, looks up one entry
 * point, calls it once and unloads the module again, so nothing stays bound between calls. Text
 * operations write into one static buffer per operation and return a pointer to it; integer
 * operations return the entry point's result or a fixed fallback. Every operation can report
 * through `bound` whether the module and its entry point were found, which lets callers tell a
 * missing module from an empty or zero answer.
 */
#include "wsroutine.h"

#include <cstring>

#include "logging.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// These names are handed to platform::LoadModule on every call; no handle is kept between calls.
const char kNetworkModule[] = "qemo_winipcfg";
const char kCommonModule[] = "qemo_common";
const char kSoapModule[] = "orvane_ws_receptor";

// One result buffer per text operation, shared by every WsRoutine.
char g_deviceAll[ORVANE_RESULT_BUFFER_SIZE];
char g_deviceDefault[ORVANE_RESULT_BUFFER_SIZE];
char g_deviceMac[ORVANE_RESULT_BUFFER_SIZE];
char g_deviceIp[ORVANE_RESULT_BUFFER_SIZE];
char g_encrypted[ORVANE_RESULT_BUFFER_SIZE];
char g_decrypted[ORVANE_RESULT_BUFFER_SIZE];

// Loads `module`, binds `entry` as `Fn`, runs `call` with it and unloads the
// module. False when the module or the entry point could not be bound.
template <typename Fn, typename Call>
bool WithEntryPoint(const char* module, const char* entry, Call&& call) {
    // The module is loaded anew for each operation and released again before returning, whether or
    // not the entry point was found.
    platform::ModuleHandle handle = platform::LoadModule(module);
    if (handle == nullptr) {
        return false;
    }
    void* symbol = platform::FindSymbol(handle, entry);
    if (symbol == nullptr) {
        // Unloaded here as well, so a module without the wanted entry point is not left loaded.
        platform::UnloadModule(handle);
        return false;
    }
    // The function pointer is used only inside `call`; after the unload below it must not be kept.
    call(reinterpret_cast<Fn>(symbol));
    platform::UnloadModule(handle);
    return true;
}

// A null `bound` means the caller does not want to know; the result is then simply dropped.
void Report(bool* bound, bool value) {
    if (bound != nullptr) {
        *bound = value;
    }
}

// Clears the buffer and hands it to `call`; the text stays terminated even
// when an entry point fills all 512 bytes.
template <typename Fn, typename Call>
const char* TextOperation(const char* module, const char* entry, char* buffer, bool* bound,
                          Call&& call) {
    // Cleared first, so that a module or entry point that cannot be bound yields an empty string
    // rather than the previous call's result.
    buffer[0] = '\0';
    buffer[1] = '\0';
    Report(bound, WithEntryPoint<Fn>(module, entry, [&](Fn fn) { call(fn, buffer); }));
    buffer[ORVANE_RESULT_BUFFER_SIZE - 1] = '\0';
    return buffer;
}

// Encryption and decryption: a text operation that also reports the entry
// point's result.
template <typename Fn>
const char* CipherOperation(const char* entry, char* buffer, const char* text, const char* key,
                            bool* bound, int* code) {
    // This preset is what reaches `code` when the entry point never runs, so an unbound module
    // reads as a crypto failure.
    int result = ORVANE_CIPHER_CRYPTO_FAILED;
    const char* out = TextOperation<Fn>(kCommonModule, entry, buffer, bound,
                                        [&](auto fn, char* b) { result = fn(text, b, key); });
    if (code != nullptr) {
        *code = result;
    }
    return out;
}

template <typename Fn, typename Call>
int IntOperation(const char* module, const char* entry, int fallback, bool* bound, Call&& call) {
    // The fallback is returned unchanged when the module or entry point cannot be bound.
    int result = fallback;
    Report(bound, WithEntryPoint<Fn>(module, entry, [&](Fn fn) { result = call(fn); }));
    return result;
}

}  // namespace

WsRoutine::WsRoutine() : logger(ControllerLogger()) {}

// The returned pointer refers to g_deviceAll, so the next GetDeviceAll call overwrites the text; a
// caller that needs it longer must copy it.
const char* WsRoutine::GetDeviceAll(bool* bound) {
    return TextOperation<Winipcfg_GetNicAll_t>(kNetworkModule, "Winipcfg_GetNicAll", g_deviceAll,
                                               bound, [](auto fn, char* out) { fn(out); });
}

const char* WsRoutine::GetDeviceDefault(bool* bound) {
    // Only this text operation writes a log record of its own.
    ORVANE_LOG_INFO(logger, "Funcion :: GetDeviceDefault ");
    return TextOperation<Winipcfg_GetNicDefault_t>(kNetworkModule, "Winipcfg_GetNicDefault",
                                                   g_deviceDefault, bound,
                                                   [](auto fn, char* out) { fn(out); });
}

const char* WsRoutine::GetDeviceMac(const char* adapterName, bool* bound) {
    return TextOperation<Winipcfg_GetMAC_t>(kNetworkModule, "Winipcfg_GetMAC", g_deviceMac, bound,
                                            [&](auto fn, char* out) { fn(adapterName, out); });
}

const char* WsRoutine::GetDeviceIp(const char* adapterName, bool* bound) {
    return TextOperation<Winipcfg_GetIP_t>(kNetworkModule, "Winipcfg_GetIP", g_deviceIp, bound,
                                           [&](auto fn, char* out) { fn(adapterName, out); });
}

const char* WsRoutine::CallEncryptStr(const char* text, const char* key, bool* bound, int* code) {
    return CipherOperation<DoEncryptStr_t>("DoEncryptStr", g_encrypted, text, key, bound, code);
}

const char* WsRoutine::CallDecryptStr(const char* text, const char* key, bool* bound, int* code) {
    return CipherOperation<DoDecryptStr_t>("DoDecryptStr", g_decrypted, text, key, bound, code);
}

int WsRoutine::CallValidateZip(const char* zipPath, bool* bound) {
    // The fallback here is -1, while the file and archive operations below fall back to 0.
    return IntOperation<XValidateZip_t>(kCommonModule, "XValidateZip", -1, bound,
                                        [&](auto fn) { return fn(zipPath); });
}

int WsRoutine::CallEncryptFile(int32_t a, int32_t b, int32_t c, bool* bound) {
    return IntOperation<DoEncryptFile_t>(kCommonModule, "DoEncryptFile", 0, bound,
                                         [&](auto fn) { return fn(a, b, c); });
}

int WsRoutine::CallDecryptFile(int32_t a, int32_t b, int32_t c, bool* bound) {
    return IntOperation<DoDecryptFile_t>(kCommonModule, "DoDecryptFile", 0, bound,
                                         [&](auto fn) { return fn(a, b, c); });
}

int WsRoutine::CallZipFiles(int32_t a, int32_t b, int32_t c, bool* bound) {
    return IntOperation<XZipFiles_t>(kCommonModule, "XZipFiles", 0, bound,
                                     [&](auto fn) { return fn(a, b, c); });
}

int WsRoutine::CallUnZipFiles(int32_t a, int32_t b, bool* bound) {
    return IntOperation<XUnZipFiles_t>(kCommonModule, "XUnZipFiles", 0, bound,
                                       [&](auto fn) { return fn(a, b); });
}

// `in` and `val` are taken by value, so the entry point works on copies of the caller's records.
SendOutParameter WsRoutine::CallSoapEnvio(InParameter in, SendValParameter val, int& r,
                                          bool* bound) {
    // With no binding, `r` stays 0 and `out` stays all zero, which looks like success. This is why
    // callers check `bound` before reading the result.
    r = 0;
    SendOutParameter out;
    std::memset(&out, 0, sizeof(out));
    Report(bound, WithEntryPoint<gSoapEnvio_t>(kSoapModule, "gSoapEnvio",
                                               [&](auto fn) { r = fn(in, val, &out); }));
    return out;
}

ReceiveOutParameter WsRoutine::CallSoapRecepcion(InParameter in, ReceiveValParameter val, int& r,
                                                 bool* bound) {
    r = 0;
    ReceiveOutParameter out;
    std::memset(&out, 0, sizeof(out));
    Report(bound, WithEntryPoint<gSoapRecepcion_t>(kSoapModule, "gSoapRecepcion",
                                                   [&](auto fn) { r = fn(in, val, &out); }));
    return out;
}

}  // namespace orvane

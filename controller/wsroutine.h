// The gateway to the outside modules: qemo_winipcfg (network adapters),
// qemo_common (text encryption, ZIP validation) and orvane_ws_receptor (the
// SOAP client). Every operation loads its module by bare name, looks up one
// entry point, calls it and unloads the module again; nothing is cached, so a
// module may be replaced between two calls. When the module or the entry point
// cannot be bound, the operation returns its fixed fallback; the optional
// `bound` output tells the caller which case it was.
//
// The six text operations return a process-wide 512-byte buffer of their own
// that the next call of the same operation overwrites: copy the text at once.
// Not thread-safe.
#pragma once

#include <log4cplus/logger.h>

#include <cstdint>

#include "trackedmemory.h"
#include "wsrecords.h"

namespace orvane {

class WsRoutine : public TrackedObject {
  public:
    WsRoutine();
    virtual ~WsRoutine() = default;

    // Text operations; fallback: the empty text.
    const char* GetDeviceAll(bool* bound = nullptr);
    const char* GetDeviceDefault(bool* bound = nullptr);
    const char* GetDeviceMac(const char* adapterName, bool* bound = nullptr);
    const char* GetDeviceIp(const char* adapterName, bool* bound = nullptr);
    // `code` (optional) receives the entry point's own result (wsrecords.h),
    // which tells an empty text from a failure.
    const char* CallEncryptStr(const char* text, const char* key, bool* bound = nullptr,
                               int* code = nullptr);
    const char* CallDecryptStr(const char* text, const char* key, bool* bound = nullptr,
                               int* code = nullptr);

    // Fallback -1.
    int CallValidateZip(const char* zipPath, bool* bound = nullptr);
    // Fallback 0; no caller in the system uses them.
    int CallEncryptFile(int32_t a, int32_t b, int32_t c, bool* bound = nullptr);
    int CallDecryptFile(int32_t a, int32_t b, int32_t c, bool* bound = nullptr);
    int CallZipFiles(int32_t a, int32_t b, int32_t c, bool* bound = nullptr);
    int CallUnZipFiles(int32_t a, int32_t b, bool* bound = nullptr);

    // The entry point's result goes to `r`; fallback an all-zero record, r = 0.
    SendOutParameter CallSoapEnvio(InParameter in, SendValParameter val, int& r,
                                   bool* bound = nullptr);
    ReceiveOutParameter CallSoapRecepcion(InParameter in, ReceiveValParameter val, int& r,
                                          bool* bound = nullptr);

  private:
    log4cplus::Logger logger;
};

}  // namespace orvane

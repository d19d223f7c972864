// Services a host may call at any time: adapter choice at initialisation,
// text encryption, proxy settings and the installation folder from the
// registry.
#include <cstring>
#include <vector>

#include "fileutil.h"
#include "installation.h"
#include "logging.h"
#include "platform/platform.h"
#include "propertiesfile.h"
#include "split.h"
#include "transaction.h"
#include "wsroutine.h"

namespace orvaneClient {

using orvane::JoinPath;

namespace {
// The ProgID whose class registration GetPathProgId passes to ReadRegedit.
const char16_t kProgId[] = u"orvane_export.atlTransaction.1";
// The smallest buffer ReadRegedit accepts, and the size of the buffer GetPathProgId gives it.
const uint32_t kRegisteredPathSize = 255;
}  // namespace

// Keeps the configured adapter name only when it matches one of the names GetDeviceAll lists,
// split on "|". Otherwise the default adapter's name is written in its place and the file is
// saved. For example, a setting "eth1" against the list "eth0|wlan0" matches nothing and is
// replaced.
void Transaction::InitializeDevice(std::string path) {
    const std::string fileApp = JoinPath(path, orvane::kApplicationProperties);
    orvane::PropertiesFile settings;
    settings.Load(fileApp);
    std::string deviceName;
    settings.GetValue("configuration.deviceName", deviceName);

    orvane::WsRoutine gateway;
    // An empty setting skips the lookup, so it is replaced.
    bool replace = true;
    if (!deviceName.empty()) {
        std::vector<std::string> adapters;
        orvane::Split(gateway.GetDeviceAll(), "|", adapters, true);
        for (const std::string& adapter : adapters) {
            if (!adapter.empty() && adapter == deviceName) {
                replace = false;
            }
        }
    }
    if (!replace) {
        return;
    }
    settings.RemoveKey("configuration.deviceName");
    const std::string name = gateway.GetDeviceDefault();
    settings.SetValue("configuration.deviceName", name);
    settings.Save(fileApp);
    ORVANE_LOG_INFO(logger, "InitializeDevice, get device default :: " << name);
}

// The result is copied into resultado with strcpy, so the caller's buffer must hold the whole text
// and its terminator. A null cadena is treated as empty text.
void Transaction::EncryptString(const char* cadena, char* resultado) {
    orvane::WsRoutine gateway;
    std::strcpy(resultado,
                gateway.CallEncryptStr(cadena == nullptr ? "" : cadena, orvane::kCryptoKey));
}

void Transaction::DecryptString(const char* cadena, char* resultado) {
    orvane::WsRoutine gateway;
    std::strcpy(resultado,
                gateway.CallDecryptStr(cadena == nullptr ? "" : cadena, orvane::kCryptoKey));
}

// Each of the five proxy keys is removed and then set again from the arguments, with null ones as
// empty text. Keys other than these are not touched here.
void Transaction::SaveProxySetting(const char* fileProperties, const char* pActive, const char* pIp,
                                   const char* pPort, const char* pUsr, const char* pPwd) {
    auto text = [](const char* value) { return std::string(value == nullptr ? "" : value); };
    const std::string file = text(fileProperties);
    orvane::PropertiesFile settings;
    settings.Load(file);
    for (const char* key :
         {"proxy.active", "proxy.address", "proxy.password", "proxy.port", "proxy.user"}) {
        settings.RemoveKey(key);
    }
    settings.SetValue("proxy.active", text(pActive));
    settings.SetValue("proxy.address", text(pIp));
    settings.SetValue("proxy.port", text(pPort));
    settings.SetValue("proxy.user", text(pUsr));
    settings.SetValue("proxy.password", text(pPwd));
    settings.Save(file);
}

// Clears path first, then copies in whatever ReadRegedit left, which is empty when nothing was
// found. The caller's path must hold kRegisteredPathSize bytes.
bool Transaction::GetPathProgId(char* path) {
    path[0] = '\0';
    char registered[kRegisteredPathSize] = "";
    bool found = ReadRegedit(kProgId, registered, sizeof(registered));
    std::strcpy(path, registered);
    return found;
}

bool Transaction::ReadRegedit(const char16_t* progId, char* path, uint32_t size) {
    // A buffer shorter than kRegisteredPathSize is refused before any registry access.
    if (size < kRegisteredPathSize) {
        return false;
    }
    std::string classId;
    if (!orvane::platform::ClassIdFromProgId(progId, &classId)) {
        return false;
    }
    // InprocServer32 is read first; InprocServer is tried only when that read fails.
    const std::string keys[] = {"CLSID\\" + classId + "\\InprocServer32",
                                "CLSID\\" + classId + "\\InprocServer"};
    bool read = false;
    for (const std::string& key : keys) {
        if (orvane::platform::ReadClassesRootDefault(key, path, size)) {
            read = true;
            break;
        }
    }
    // Neither key gave a value, so path is cleared and the caller sees empty text.
    if (!read) {
        path[0] = '\0';
        return false;
    }
    // The registered value is the server library's full path: keep its folder.
    char* cut = nullptr;
    // Cuts at the last backslash or slash, so "C:\App\bin\lib.dll" becomes "C:\App\bin". A value
    // with no separator stays whole.
    for (char* c = path; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/') {
            cut = c;
        }
    }
    if (cut != nullptr) {
        *cut = '\0';
    }
    return true;
}

}  // namespace orvaneClient

// Text encryption under the system's fixed key, and the proxy settings a
// host may save into a settings file.
#include <cstring>

#include "installation.h"
#include "platform/platform.h"
#include "propertiesfile.h"
#include "transaction.h"
#include "wsroutine.h"

namespace orvaneClient {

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

void Transaction::SaveProxySetting(const char* fileProperties, const char* pActive, const char* pIp,
                                   const char* pPort, const char* pUsr, const char* pPwd) {
    using namespace orvane::key;
    auto text = [](const char* value) { return std::string_view(value == nullptr ? "" : value); };
    const std::string_view file = text(fileProperties);
    orvane::PropertiesFile settings;
    // A new file is made; one that exists but cannot be read whole is left
    // as it is rather than saved over with only these keys.
    if (!settings.Load(file) && orvane::platform::FindEntry(file, nullptr)) {
        return;
    }
    for (const char* key : {kProxyActive, kProxyAddress, kProxyPassword, kProxyPort, kProxyUser}) {
        settings.RemoveKey(key);
    }
    settings.SetValue(kProxyActive, text(pActive));
    settings.SetValue(kProxyAddress, text(pIp));
    settings.SetValue(kProxyPort, text(pPort));
    settings.SetValue(kProxyUser, text(pUsr));
    settings.SetValue(kProxyPassword, text(pPwd));
    settings.Save(file);
}

}  // namespace orvaneClient

// The network adapter whose addresses travel with every request: kept when
// the configured one exists, otherwise replaced by the default one.
#include "fileutil.h"
#include "installation.h"
#include "logging.h"
#include "propertiesfile.h"
#include "split.h"
#include "transaction.h"
#include "wsroutine.h"

namespace orvaneClient {

using orvane::JoinPath;

void Transaction::InitializeDevice(std::string_view path) {
    const orvane::String fileApp = JoinPath(path, orvane::kApplicationProperties);
    orvane::PropertiesFile settings;
    if (!settings.Load(fileApp)) {
        // Read only in part: saving would lose the rest.
        return;
    }
    orvane::String deviceName;
    settings.GetValue(orvane::key::kDeviceName, deviceName);

    orvane::WsRoutine gateway;
    bool bound = false;
    const orvane::String all = gateway.GetDeviceAll(&bound);
    if (!bound) {
        // Without qemo_winipcfg nothing can be checked: the setting stays.
        ORVANE_LOG_INFO(logger,
                        "InitializeDevice, no se pudo consultar los adaptadores :: " << deviceName);
        return;
    }
    bool replace = true;
    if (!deviceName.empty()) {
        orvane::Vector<orvane::String> adapters;
        orvane::Split(all, "|", adapters, true);
        for (const orvane::String& adapter : adapters) {
            if (!adapter.empty() && adapter == deviceName) {
                replace = false;
            }
        }
    }
    if (!replace) {
        return;
    }
    settings.RemoveKey(orvane::key::kDeviceName);
    const orvane::String name = gateway.GetDeviceDefault();
    settings.SetValue(orvane::key::kDeviceName, name);
    settings.Save(fileApp);
    ORVANE_LOG_INFO(logger, "InitializeDevice, get device default :: " << name);
}

}  // namespace orvaneClient

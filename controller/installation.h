// Names of the files and folders of an installation folder, and the settings
// keys the system knows.
#pragma once

#include <string>

namespace orvane {

constexpr const char* kApplicationProperties = "application.properties";
constexpr const char* kLoggingProperties = "log4cplus.properties";
constexpr const char* kInitErrorFile = "ERROR_orvane_inicializar.txt";
constexpr const char* kEventLog = "visor_sucesos";
constexpr const char* kRunningLogKey = "log4cplus.appender.R.File";

// SHA-1 digest text of the reference log4cplus.properties.
constexpr const char* kLoggingPropertiesDigest = "20C7F3B7 82F3CD97 CB406DC8 332A6B0A 98971B4E";

// The seventeen keys that application.properties must hold, in the order in
// which they are checked.
constexpr const char* kRequiredKeys[] = {
    "authentication.guid",
    "configuration.pathApplication",
    "configuration.pathAttachIn",
    "configuration.pathAttachOut",
    "configuration.pathSourceIn",
    "configuration.pathSourceOut",
    "configuration.maskMoveToIn",
    "configuration.deviceName",
    "configuration.generateResponse",
    "configuration.activeMtom",
    "proxy.active",
    "proxy.address",
    "proxy.namedomine",
    "proxy.password",
    "proxy.port",
    "proxy.user",
    "webservices.send",
};

// The fixed key text given to every text encryption and decryption.
constexpr const char* kCryptoKey = "3c71a9e05b2d48f6c1e7093ab45d62f8";

}  // namespace orvane

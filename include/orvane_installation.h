// The contract of an installation folder, for the controller and for the
// tools that make and check installations: the names of its files, the
// digest of the reference logging settings, and the settings keys of
// application.properties, with the seventeen that must be present.
#pragma once

namespace orvane {

constexpr const char* kApplicationProperties = "application.properties";
constexpr const char* kLoggingProperties = "log4cplus.properties";
constexpr const char* kInitErrorFile = "ERROR_orvane_inicializar.txt";
constexpr const char* kEventLog = "visor_sucesos";
constexpr const char* kRunningLogKey = "log4cplus.appender.R.File";

// A stored proxy.password this long or longer is taken to be cipher text;
// a shorter one is a clear password that the next request encrypts.
constexpr unsigned kProxyPasswordCipherMinLength = 24;

// SHA-1 digest text of the reference log4cplus.properties.
constexpr const char* kLoggingPropertiesDigest = "20C7F3B7 82F3CD97 CB406DC8 332A6B0A 98971B4E";

// The settings of application.properties, named once.
namespace key {
constexpr const char kGuid[] = "authentication.guid";
constexpr const char kPathApplication[] = "configuration.pathApplication";
constexpr const char kPathAttachIn[] = "configuration.pathAttachIn";
constexpr const char kPathAttachOut[] = "configuration.pathAttachOut";
constexpr const char kPathSourceIn[] = "configuration.pathSourceIn";
constexpr const char kPathSourceOut[] = "configuration.pathSourceOut";
constexpr const char kMaskMoveToIn[] = "configuration.maskMoveToIn";
constexpr const char kDeviceName[] = "configuration.deviceName";
constexpr const char kGenerateResponse[] = "configuration.generateResponse";
constexpr const char kActiveMtom[] = "configuration.activeMtom";
constexpr const char kProxyActive[] = "proxy.active";
constexpr const char kProxyAddress[] = "proxy.address";
constexpr const char kProxyDomain[] = "proxy.namedomine";
constexpr const char kProxyPassword[] = "proxy.password";
constexpr const char kProxyPort[] = "proxy.port";
constexpr const char kProxyUser[] = "proxy.user";
constexpr const char kServiceAddress[] = "webservices.send";
}  // namespace key

// The seventeen keys that application.properties must hold, in the order in
// which they are checked.
constexpr const char* kRequiredKeys[] = {
    key::kGuid,          key::kPathApplication, key::kPathAttachIn,
    key::kPathAttachOut, key::kPathSourceIn,    key::kPathSourceOut,
    key::kMaskMoveToIn,  key::kDeviceName,      key::kGenerateResponse,
    key::kActiveMtom,    key::kProxyActive,     key::kProxyAddress,
    key::kProxyDomain,   key::kProxyPassword,   key::kProxyPort,
    key::kProxyUser,     key::kServiceAddress,
};

}  // namespace orvane

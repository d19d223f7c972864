#include "wsrequest.h"

#include <cstdio>
#include <cstdlib>

#include "fileutil.h"
#include "installation.h"
#include "logging.h"
#include "statusmessages.h"
#include "wsroutine.h"

namespace orvane {

namespace {

// Proxy passwords this long or longer are taken to be cipher text.
const size_t kCipherMinLength = 24;

struct CredentialCheck {
    int code;
    const char* message;
};

const CredentialCheck kRucCheck = {-10, "Parametro RUC es incorrecto."};
const CredentialCheck kUsuarioCheck = {-11, "Parametro USUARIO es incorrecto."};
const CredentialCheck kPasswordCheck = {-12,
                                        "Parametro CONTRASE\xD1"
                                        "A es incorrecto."};
const CredentialCheck kCodigoCheck = {-13, "Parametro CODIGO ENVIO es incorrecto."};

// Decimal conversion as atoi does it: leading blanks, an optional sign, the
// digits up to the first other character; no digits give 0.
int32_t PortNumber(const std::string& text) {
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

std::string SafeNamePart(const std::string& text, size_t limit) {
    std::string part = text.substr(0, limit);
    for (char& c : part) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
            c = '_';
        }
    }
    if (part == "." || part == "..") {
        part.assign(part.size(), '_');
    }
    return part;
}

std::string FreeFileName(const std::string& stem, const std::string& extension) {
    FileOps ops;
    std::string candidate = stem + extension;
    for (int n = 1; ops.FileExists(candidate) == 0; ++n) {
        candidate = stem + "_" + std::to_string(n) + extension;
    }
    return candidate;
}

RequestBase::RequestBase(std::string pathApplication)
    : pathApplication(std::move(pathApplication)), logger(ControllerLogger()) {
    properties.Load(SettingsPath());
}

std::string RequestBase::SettingsPath() const {
    return JoinPath(pathApplication, kApplicationProperties);
}

std::string RequestBase::Setting(const char* key) const {
    std::string value;
    properties.GetValue(key, value);
    return value;
}

int RequestBase::CheckCredentials(char* answer) {
    int r = 0;
    auto fail = [&](const CredentialCheck& check) {
        ORVANE_LOG_INFO(logger, check.message);
        WriteFailure(answer, check.code, check.message);
        r = check.code;
    };
    if (ruc.size() != 11) {
        fail(kRucCheck);
    }
    if (usuario.size() != 8) {
        fail(kUsuarioCheck);
    }
    if (password.empty()) {
        fail(kPasswordCheck);
    }
    if (codigoEnvio.size() != 12) {
        fail(kCodigoCheck);
    }
    return r;
}

void RequestBase::CheckProxyPassword(std::string& value) {
    WsRoutine gateway;
    if (value.size() >= kCipherMinLength) {
        value = gateway.CallDecryptStr(value.c_str(), kCryptoKey);
        return;
    }
    std::string cipher = gateway.CallEncryptStr(value.c_str(), kCryptoKey);
    if (cipher.empty()) {
        // Without the crypto module the clear password stays in the file
        // rather than being replaced by nothing.
        ORVANE_LOG_INFO(logger, "Error: "
                                    << "no se pudo cifrar proxy.password.");
        return;
    }
    properties.RemoveKey("proxy.password");
    properties.SetValue("proxy.password", cipher);
    properties.Save(SettingsPath());
}

bool RequestBase::FillAttachIn(char (&field)[512], char* answer) {
    std::string pathAttachIn;
    if (properties.GetValue("configuration.pathAttachIn", pathAttachIn) &&
        !PutField(field, pathAttachIn)) {
        WriteFailure(answer, kCodeSettingTooLong,
                     "El valor de configuration.pathAttachIn es demasiado largo.");
        return false;
    }
    return true;
}

void RequestBase::LogInParameter(const InParameter& in) {
    ORVANE_LOG_INFO(logger, "Valores del objeto de entrada 'inParameter'");
    ORVANE_LOG_INFO(logger, "proxyActive => " << in.proxyActive);
    ORVANE_LOG_INFO(logger, "ruc         => " << in.ruc);
    ORVANE_LOG_INFO(logger, "usuario     => " << in.usuario);
    ORVANE_LOG_INFO(logger, "ip          => " << in.ip);
    ORVANE_LOG_INFO(logger, "mac         => " << in.mac);
    ORVANE_LOG_INFO(logger, "url         => " << in.url);
}

bool RequestBase::FillInParameter(InParameter& in, bool withPathApplication, char* answer) {
    const char* tooLong = nullptr;
    auto put = [&](auto& field, const std::string& value, const char* key) {
        if (!PutField(field, value) && tooLong == nullptr) {
            tooLong = key;
        }
    };
    std::string value;
    if (properties.GetValue("proxy.active", value)) {
        put(in.proxyActive, value, "proxy.active");
    }
    if (properties.GetValue("proxy.address", value)) {
        put(in.proxyAddress, value, "proxy.address");
    }
    if (properties.GetValue("proxy.port", value)) {
        char work[20] = {};
        put(work, value, "proxy.port");
        in.proxyPort = PortNumber(work);
    }
    if (properties.GetValue("proxy.user", value)) {
        put(in.proxyUser, value, "proxy.user");
    }
    if (std::strcmp(in.proxyActive, "true") == 0 && properties.GetValue("proxy.password", value)) {
        CheckProxyPassword(value);
        put(in.proxyPassword, value, "proxy.password");
    }
    if (withPathApplication) {
        put(in.pathApplication, pathApplication, "configuration.pathApplication");
    }
    if (properties.GetValue("authentication.guid", value)) {
        put(in.guid, value, "authentication.guid");
    }
    if (properties.GetValue("configuration.activeMtom", value)) {
        put(in.activeMtom, value, "configuration.activeMtom");
    }
    if (properties.GetValue("configuration.deviceName", value)) {
        WsRoutine gateway;
        put(in.ip, gateway.GetDeviceIp(value.c_str()), "configuration.deviceName");
        put(in.mac, gateway.GetDeviceMac(value.c_str()), "configuration.deviceName");
    }
    put(in.ruc, ruc, "ruc");
    put(in.usuario, usuario, "usuario");
    put(in.password, password, "password");
    if (properties.GetValue("webservices.send", value)) {
        put(in.url, value, "webservices.send");
    }
    if (tooLong != nullptr) {
        std::string message = std::string("El valor de ") + tooLong + " es demasiado largo.";
        ORVANE_LOG_INFO(logger, "Error: " << message);
        WriteFailure(answer, kCodeSettingTooLong, message.c_str());
        return false;
    }
    return true;
}

}  // namespace orvane

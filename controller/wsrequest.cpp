/*
 * Implements RequestBase. The constructor reads application.properties once into `properties`, and
 * every later step reads that in-memory copy. PrepareConnection opens each request: it checks the
 * four credential strings, whether the settings were read, and the two working-folder settings,
 * then zeroes and fills the InParameter record, decrypting or encrypting the proxy password on the
 * way. After the SOAP call, ServiceAnsweredFields decides whether the caller goes on to its own
 * part. A failure at any step is written into the Answer as a code and message and also returned
 * as that code.
 */
#include "wsrequest.h"

#include <cstdlib>
#include <cstring>

#include "fileutil.h"
#include "installation.h"
#include "logging.h"
#include "wsroutine.h"

namespace orvane {

namespace {

// Used both in the log line and as the answer's message, with kCodeSoapModuleMissing as the code.
const char kSoapModuleMissing[] = "Al invocar libreria del servicio web.";

// Pairs each credential's code with its message, so the log, the answer and the returned value
// always agree.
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
int32_t PortNumber(const char* text) {
    // For example, "8080" gives 8080, "  -3x" gives -3 and "abc" gives 0.
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

// "El valor de <key> <problem>", the message of a setting that cannot be used.
String SettingMessage(const char* key, const char* problem) {
    // For example, SettingMessage(key::kPathSourceIn, "esta vacio.") gives "El valor de " followed
    // by that key, a blank and "esta vacio.".
    String message("El valor de ");
    message.append(key).append(" ").append(problem);
    return message;
}

}  // namespace

RequestBase::RequestBase(String pathApplication)
    : pathApplication(std::move(pathApplication)), logger(ControllerLogger()) {
    // The result of this single read gates PrepareConnection and every later Save of this object's
    // settings.
    propertiesRead = properties.Load(SettingsPath());
}

String RequestBase::SettingsPath() const {
    return JoinPath(pathApplication, kApplicationProperties);
}

// An absent key and an empty value both come back as an empty string, so callers cannot tell them
// apart.
String RequestBase::Setting(const char* key) const {
    String value;
    properties.GetValue(key, value);
    return value;
}

bool RequestBase::CheckProxyPassword(String& value) {
    WsRoutine gateway;
    // The length alone decides the direction: text of at least kProxyPasswordCipherMinLength
    // characters is taken as cipher text.
    if (value.size() >= kProxyPasswordCipherMinLength) {
        int code = ORVANE_CIPHER_CRYPTO_FAILED;
        // CipherOperation always writes `code` here because the pointer is not null. When the
        // module cannot be bound, the preset failure code stays, and the method returns false.
        value = gateway.CallDecryptStr(value.c_str(), kCryptoKey, nullptr, &code);
        return code == ORVANE_CIPHER_DONE;
    }
    // Clear text: `value` itself stays clear, so the current request still uses the real password.
    const String cipher = gateway.CallEncryptStr(value.c_str(), kCryptoKey);
    if (cipher.empty()) {
        // Without the crypto module the clear password stays in the file
        // rather than being replaced by nothing.
        ORVANE_LOG_INFO(logger, "Error: "
                                    << "no se pudo cifrar proxy.password.");
        return true;
    }
    if (!propertiesRead) {
        // A settings file read only in part is never saved over.
        return true;
    }
    properties.RemoveKey(key::kProxyPassword);
    properties.SetValue(key::kProxyPassword, cipher);
    // A failed save is only logged. The method still returns true because `value` holds a usable
    // clear password, and the next request will try encrypting it again.
    if (!properties.Save(SettingsPath())) {
        ORVANE_LOG_INFO(logger, "Error: "
                                    << "no se pudo guardar proxy.password cifrado.");
    }
    return true;
}

bool RequestBase::FillAttachIn(char (&field)[512], Answer& answer) {
    String pathAttachIn;
    // An absent setting returns true and leaves the field as Begin's zeroing left it, that is,
    // empty.
    if (properties.GetValue(key::kPathAttachIn, pathAttachIn) && !PutField(field, pathAttachIn)) {
        answer.Failure(kCodeSettingTooLong,
                       SettingMessage(key::kPathAttachIn, "es demasiado largo."));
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

// All four checks run before returning, so each bad credential is logged. For example, a
// 3-character ruc together with an empty password writes -10 and then -12, and the method returns
// -12.
int RequestBase::PrepareConnection(InParameter& in, bool withPathApplication, Answer& answer) {
    int r = 0;
    auto fail = [&](const CredentialCheck& check) {
        ORVANE_LOG_INFO(logger, check.message);
        answer.Failure(check.code, check.message);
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
    if (r != 0) {
        return r;
    }
    if (!propertiesRead) {
        String message("No se pudo leer el archivo ");
        message.append(kApplicationProperties).append(".");
        ORVANE_LOG_INFO(logger, "Error: " << message);
        answer.Failure(kCodeSettingsUnreadable, message);
        return kCodeSettingsUnreadable;
    }
    // An empty folder setting would put received files into the root folder.
    for (const char* folder : {key::kPathAttachIn, key::kPathSourceIn}) {
        // Because Setting returns empty for a missing key as well, an absent folder setting also
        // fails here.
        if (Setting(folder).empty()) {
            const String message = SettingMessage(folder, "esta vacio.");
            ORVANE_LOG_INFO(logger, "Error: " << message);
            answer.Failure(kCodeWorkingFolderEmpty, message);
            return kCodeWorkingFolderEmpty;
        }
    }

    // After zeroing, every field without a setting is an empty string. For example, an absent
    // proxy.active fails the "true" comparison below, and the proxy password is then never read.
    std::memset(&in, 0, sizeof(in));
    const char* tooLong = nullptr;
    // Filling goes on after an overflow; only the first key that did not fit is kept for the
    // message.
    auto put = [&](auto& field, std::string_view value, const char* key) {
        if (!PutField(field, value) && tooLong == nullptr) {
            tooLong = key;
        }
    };
    String value;
    if (properties.GetValue(key::kProxyActive, value)) {
        put(in.proxyActive, value, key::kProxyActive);
    }
    if (properties.GetValue(key::kProxyAddress, value)) {
        put(in.proxyAddress, value, key::kProxyAddress);
    }
    if (properties.GetValue(key::kProxyPort, value)) {
        // The port text is copied into this zeroed 20-byte buffer so that PortNumber reads a
        // terminated string.
        char work[20] = {};
        put(work, value, key::kProxyPort);
        in.proxyPort = PortNumber(work);
    }
    if (properties.GetValue(key::kProxyUser, value)) {
        put(in.proxyUser, value, key::kProxyUser);
    }
    if (std::strcmp(in.proxyActive, "true") == 0 &&
        properties.GetValue(key::kProxyPassword, value)) {
        // This returns before the length check below, so an undecryptable password takes
        // precedence over an overlong setting.
        if (!CheckProxyPassword(value)) {
            String message("No se pudo descifrar el valor de ");
            message.append(key::kProxyPassword).append(".");
            ORVANE_LOG_INFO(logger, "Error: " << message);
            answer.Failure(kCodeProxyPasswordUnusable, message);
            return kCodeProxyPasswordUnusable;
        }
        put(in.proxyPassword, value, key::kProxyPassword);
    }
    // The query path in wsreceive.cpp passes false here, and the field then stays empty.
    if (withPathApplication) {
        put(in.pathApplication, pathApplication, key::kPathApplication);
    }
    if (properties.GetValue(key::kGuid, value)) {
        put(in.guid, value, key::kGuid);
    }
    if (properties.GetValue(key::kActiveMtom, value)) {
        put(in.activeMtom, value, key::kActiveMtom);
    }
    if (properties.GetValue(key::kDeviceName, value)) {
        WsRoutine gateway;
        // Both the IP and the MAC are derived from the adapter name, so an overflow in either one
        // reports kDeviceName.
        put(in.ip, gateway.GetDeviceIp(value.c_str()), key::kDeviceName);
        put(in.mac, gateway.GetDeviceMac(value.c_str()), key::kDeviceName);
    }
    put(in.ruc, ruc, "ruc");
    put(in.usuario, usuario, "usuario");
    put(in.password, password, "password");
    if (properties.GetValue(key::kServiceAddress, value)) {
        put(in.url, value, key::kServiceAddress);
    }
    // This is checked only after every field has been attempted, so the message always names the
    // first overflowing key.
    if (tooLong != nullptr) {
        const String message = SettingMessage(tooLong, "es demasiado largo.");
        ORVANE_LOG_INFO(logger, "Error: " << message);
        answer.Failure(kCodeSettingTooLong, message);
        return kCodeSettingTooLong;
    }
    return 0;
}

bool RequestBase::ServiceAnsweredFields(const char* call, bool bound, int& r, int32_t errIs,
                                        std::string_view errCode, std::string_view errMessage,
                                        Answer& answer) {
    if (!bound) {
        // Without the SOAP module nothing was sent: say so instead of
        // answering an empty success.
        ORVANE_LOG_INFO(logger, "Error: " << kSoapModuleMissing);
        answer.Failure(kCodeSoapModuleMissing, kSoapModuleMissing);
        r = kCodeSoapModuleMissing;
        return false;
    }
    ORVANE_LOG_INFO(logger, "Valores retornado '" << call << "' ");
    ORVANE_LOG_INFO(logger, "outParameter.errIs      =>  " << errIs);
    ORVANE_LOG_INFO(logger, "outParameter.errCode    =>  " << errCode);
    ORVANE_LOG_INFO(logger, "outParameter.errMessage =>  " << errMessage);
    // On a module failure, `r` is left as the module returned it, so the caller's return value is
    // the module's own result.
    if (r == ORVANE_SOAP_FAILED || errIs != 0) {
        answer.Failure(errCode, errMessage);
        return false;
    }
    return true;
}

void RequestBase::LogFunction(const char* function) {
    ORVANE_LOG_INFO(logger, "Funcion :: " << function << " ");
}

void RequestBase::LogResult(const char* call, int r) {
    ORVANE_LOG_INFO(logger, "Valores retornado '" << call << "' r: " << r);
}

}  // namespace orvane

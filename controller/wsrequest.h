// What a send and a query have in common: the credential checks, the
// connection record filled from application.properties and the adapter, the
// proxy password kept encrypted in the settings file, and the answer texts.
#pragma once

#include <log4cplus/logger.h>

#include <cstring>
#include <string>

#include "propertiesfile.h"
#include "wsrecords.h"

namespace orvane {

// Codes of the request paths besides the credential checks (-10 to -13).
enum RequestCode : int {
    kCodeTransactionTooLong = -14,  // transaction number does not fit its field
    kCodeFileNameTooLong = -15,     // ZIP path does not fit its field
    kCodeQueryTooLong = -16,        // query does not fit its field
    kCodeSettingTooLong = -17,      // a setting does not fit its field
    kCodeSoapModuleMissing = -18,   // orvane_ws_receptor or its entry point missing
    kCodeInternal = -98,            // an unexpected failure inside the component
};

// Copies `text` into a record field; false (field untouched) when it does not
// fit with its terminator.
template <size_t N>
bool PutField(char (&field)[N], const std::string& text) {
    if (text.size() >= N) {
        return false;
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// The text of a field that the module filled, even when it left no terminator.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A file name part made from a text that came from outside (a transaction
// number, an identity given by the service): at most `limit` characters, and
// no character that could leave the folder or is not allowed in a file name.
std::string SafeNamePart(const std::string& text, size_t limit);

// `path` when nothing of that name exists, else the first free
// "<stem>_N<extension>": a stored file is never replaced by a later one.
std::string FreeFileName(const std::string& stem, const std::string& extension);

// The per-request worker state shared by Send and Receive.
class RequestBase {
  public:
    explicit RequestBase(std::string pathApplication);
    virtual ~RequestBase() = default;

    void SetRuc(std::string text) { ruc = std::move(text); }
    void SetUsuario(std::string text) { usuario = std::move(text); }
    void SetPassword(std::string text) { password = std::move(text); }
    void SetCodigoEnvio(std::string text) { codigoEnvio = std::move(text); }

    // Leaves the clear proxy password in `value`: a stored cipher text (24
    // characters or more) is decrypted; a clear one is encrypted and written
    // back to application.properties.
    void CheckProxyPassword(std::string& value);

  protected:
    // Checks the four credentials (only their lengths). Each failure logs its
    // message and writes "code|message" into `answer`; the last failure
    // decides. Returns 0 or that failure's code.
    int CheckCredentials(char* answer);
    // Fills the connection record from the settings and the adapter. False
    // with "code|message" in `answer` when a setting does not fit its field.
    bool FillInParameter(InParameter& in, bool withPathApplication, char* answer);
    // Copies configuration.pathAttachIn into the request record's field.
    bool FillAttachIn(char (&field)[512], char* answer);
    // The connection values that the logs show (never a password).
    void LogInParameter(const InParameter& in);
    std::string SettingsPath() const;
    std::string Setting(const char* key) const;

    std::string pathApplication;
    std::string ruc;
    std::string usuario;
    std::string password;
    std::string codigoEnvio;
    PropertiesFile properties;
    log4cplus::Logger logger;
};

}  // namespace orvane

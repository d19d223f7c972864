// What a send and a query have in common: the credential checks, the
// connection record filled from application.properties and the adapter, the
// proxy password kept encrypted in the settings file, and the handling of
// the SOAP module's answer up to the point where the two differ.
#pragma once

#include <log4cplus/logger.h>

#include <cstring>
#include <string_view>

#include "answer.h"
#include "propertiesfile.h"
#include "trackedmemory.h"
#include "wsfields.h"
#include "wsrecords.h"

namespace orvane {

// Codes of the request paths besides the credential checks (-10 to -13) and
// the ZIP check (-19 to -27).
enum RequestCode : int {
    kCodeTransactionTooLong = -14,     // transaction number does not fit its field
    kCodeFileNameTooLong = -15,        // ZIP path does not fit its field
    kCodeQueryTooLong = -16,           // query does not fit its field
    kCodeSettingTooLong = -17,         // a setting does not fit its field
    kCodeSoapModuleMissing = -18,      // orvane_ws_receptor or its entry point missing
    kCodeResponseMissing = -28,        // "00" announced a response file that is not there
    kCodeResponseNameTooLong = -29,    // the stored response's path would not fit the answer
    kCodeWorkingFolderEmpty = -30,     // a working-folder setting is empty
    kCodeProxyPasswordUnusable = -31,  // the stored proxy password does not decrypt
    kCodeSettingsUnreadable = -32,     // application.properties could not be read
    kCodeInternal = -98,               // an unexpected failure inside the component
};

// The per-request worker state shared by Send and Receive.
class RequestBase : public TrackedObject {
  public:
    explicit RequestBase(String pathApplication);
    virtual ~RequestBase() = default;
    RequestBase(const RequestBase&) = delete;
    RequestBase& operator=(const RequestBase&) = delete;

    void SetRuc(std::string_view text) { ruc = text; }
    void SetUsuario(std::string_view text) { usuario = text; }
    void SetPassword(std::string_view text) { password = text; }
    void SetCodigoEnvio(std::string_view text) { codigoEnvio = text; }

    // Leaves the clear proxy password in `value`: a stored cipher text (24
    // characters or more) is decrypted; a clear one is encrypted and written
    // back to application.properties. False when a stored cipher text could
    // not be decrypted: the password is then unknown, never empty.
    bool CheckProxyPassword(String& value);

  protected:
    // The head of every request: checks the four credentials (each failure
    // logs its message and writes "code|message"; the last failure decides),
    // checks that the working folders a request writes into are set, then
    // fills the connection record from the settings and the adapter.
    // Returns 0, or the failure's code with the answer written.
    int PrepareConnection(InParameter& in, bool withPathApplication, Answer& answer);
    // The opening of every request: its first record, PrepareConnection,
    // and the request's own record zeroed.
    template <typename Val>
    int Begin(const char* function, InParameter& in, Val& val, bool withPathApplication,
              Answer& answer) {
        LogFunction(function);
        std::memset(&val, 0, sizeof(val));
        return PrepareConnection(in, withPathApplication, answer);
    }
    // Copies configuration.pathAttachIn into a request record's field; false
    // with the failure written when it does not fit.
    bool FillAttachIn(char (&field)[512], Answer& answer);
    // The connection values that the logs show (never a password).
    void LogInParameter(const InParameter& in);

    // The common part of reading the SOAP module's answer. Logs the result
    // fields; writes -18 when the module could not be bound, and the module's
    // "errCode|errMessage" when the call failed (r == -1, or errIs set).
    // True only when the service answered the request, and the caller goes on
    // with its own part.
    template <typename Out>
    bool ServiceAnswered(const char* call, bool bound, int& r, const Out& out, Answer& answer);
    // The first and the last record of every request.
    void LogFunction(const char* function);
    void LogResult(const char* call, int r);

    String SettingsPath() const;
    String Setting(const char* key) const;

    String pathApplication;
    String ruc;
    String usuario;
    String password;
    String codigoEnvio;
    PropertiesFile properties;
    bool propertiesRead = false;  // read whole: only then may it be saved
    log4cplus::Logger logger;

  private:
    bool ServiceAnsweredFields(const char* call, bool bound, int& r, int32_t errIs,
                               std::string_view errCode, std::string_view errMessage,
                               Answer& answer);
};

template <typename Out>
bool RequestBase::ServiceAnswered(const char* call, bool bound, int& r, const Out& out,
                                  Answer& answer) {
    return ServiceAnsweredFields(call, bound, r, out.errIs, FieldView(out.errCode),
                                 FieldView(out.errMessage), answer);
}

}  // namespace orvane

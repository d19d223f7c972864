// orvane_ws_receptor: the SOAP client through which the controller sends
// files to the receptor service and queries it. Exported with C linkage:
//
//   int gSoapEnvio(InParameter, SendValParameter, SendOutParameter*)
//   int gSoapRecepcion(InParameter, ReceiveValParameter, ReceiveOutParameter*)
//   void OrvaneModuleSetFaultHook(OrvaneFaultHook)   (tests only)
//
// Both entry points return 0 when the service answered the request as
// asked, 1 when it refused it (errIs 1, errCode and errMessage the
// service's), and -1 when the call itself failed (errIs 1 and one of the
// client codes of wsrecords.h, whose names tell whether the request may
// have reached the service).
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "cp1252.h"
#include "faulthook.h"
#include "modulesettings.h"
#include "noexcept_boundary.h"
#include "soapmessages.h"
#include "storedfile.h"
#include "system.h"
#include "transport.h"
#include "wsfields.h"
#include "wsrecords.h"

namespace {

using namespace orvane_ws_receptor;
using orvane::FieldText;
using orvane::PutFieldCut;
using orvane::shared::Cp1252ToUtf8;
using orvane::shared::FaultInjected;
using orvane::shared::Utf8ToCp1252;

const size_t kMaxAcuseInRecord = 131071;
const size_t kMaxSettingsBytes = 65536;

// What a host is told to do when a request may have reached the service.
struct Operation {
    const char* action;
    const char* afterSent;
};
const Operation kEnviar = {"urn:orvane:receptor:v1#enviar", "consulte antes de volver a enviar"};
const Operation kConsultar = {"urn:orvane:receptor:v1#consultar", "puede volver a consultar"};

template <typename Out>
int Fail(Out* out, const char* code, const std::string& message) {
    out->errIs = 1;
    PutFieldCut(out->errCode, code);
    PutFieldCut(out->errMessage, message);
    return ORVANE_SOAP_FAILED;
}

// A failure after the request may have reached the service: the host is
// told so, and what to do before trying again.
template <typename Out>
int FailAfterSent(Out* out, const char* code, const Operation& operation, const std::string& what) {
    return Fail(out, code, what + "; la solicitud pudo llegar, " + operation.afterSent + ".");
}

template <typename Out>
int Refused(Out* out, const Answer& answer) {
    out->errIs = 1;
    PutFieldCut(out->errCode, Utf8ToCp1252(answer.codigo));
    PutFieldCut(out->errMessage, Utf8ToCp1252(answer.mensaje));
    return ORVANE_SOAP_REFUSED;
}

Credentials CredentialsOf(const InParameter& in) {
    return {Cp1252ToUtf8(FieldText(in.ruc) + FieldText(in.usuario)),
            Cp1252ToUtf8(FieldText(in.password))};
}

ProxySettings ProxyOf(const InParameter& in) {
    ProxySettings proxy;
    proxy.active = FieldText(in.proxyActive) == "true";
    proxy.address = FieldText(in.proxyAddress);
    proxy.port = in.proxyPort;
    proxy.user = FieldText(in.proxyUser);
    proxy.password = FieldText(in.proxyPassword);
    return proxy;
}

// The settings file beside the module, when there is one.
bool LoadSettings(ModuleSettings* settings, std::string* error) {
    const std::string folder = ModuleFolder();
    const std::string path = JoinPath(folder, kSettingsFile);
    // A folder in its place is a settings file that cannot be read.
    if (folder.empty() || !(IsRegularFile(path) || IsFolder(path))) {
        return true;
    }
    std::string text(kMaxSettingsBytes + 1, '\0');
    std::FILE* file =
        FaultInjected(ORVANE_FILE_OPEN, path.c_str()) ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "no se pudo abrir";
        return false;
    }
    const bool refused = FaultInjected(ORVANE_FILE_READ, path.c_str());
    text.resize(refused ? 0 : std::fread(&text[0], 1, text.size(), file));
    const bool readFailed = refused || std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed || text.size() > kMaxSettingsBytes) {
        *error = readFailed ? "no se pudo leer" : "demasiado grande";
        return false;
    }
    return ParseModuleSettings(text, settings, error);
}

// What every call needs before anything is sent; -1 with errCode set when
// something is missing.
template <typename Out>
int Prepare(const InParameter& in, ModuleSettings* settings, Out* out) {
    std::string error;
    if (!LoadSettings(settings, &error)) {
        return Fail(
            out, ORVANE_WS_NOT_SENT_BAD_SETTINGS,
            std::string("El archivo ") + kSettingsFile + " del modulo no es valido: " + error);
    }
    if (FieldText(in.url).empty()) {
        return Fail(out, ORVANE_WS_NOT_SENT_NO_ADDRESS,
                    "No se indico la direccion del servicio web.");
    }
    return ORVANE_SOAP_ANSWERED;
}

// Posts the request and reads the answer. Returns 0 only for an answer of
// the operation with the code "00"; 1 for the service's refusal (a fault,
// or another code); -1 with errCode set otherwise.
template <typename Out>
int Exchange(const InParameter& in, const Operation& operation, Answer::Kind expected,
             StreamedBody body, const ModuleSettings& settings, Out* out, Answer* answer) {
    HttpRequest request;
    request.url = FieldText(in.url);
    request.soapAction = operation.action;
    request.contentType = body.contentType;
    request.body = body.source.get();
    request.proxy = ProxyOf(in);
    request.tunnelHttp = settings.tunnelHttp != 0;
    request.connectSeconds = settings.connectSeconds;
    request.callSeconds = settings.callSeconds;
    request.maxAnswerBytes = settings.answerBytes;
    HttpResult http = PostSoap(request);
    switch (http.outcome) {
        case HttpOutcome::kNotSent:
        case HttpOutcome::kNotConfigured:
            return Fail(out, ORVANE_WS_NOT_SENT_NO_CONNECTION,
                        "Sin conexion con el servicio web; la solicitud no llego: " + http.error);
        case HttpOutcome::kProxyRefused:
            return Fail(out, ORVANE_WS_NOT_SENT_PROXY_REFUSED,
                        "El proxy rechazo el usuario o la clave (proxy.user, proxy.password); la "
                        "solicitud no llego al servicio web.");
        case HttpOutcome::kBodyFailed:
            return Fail(
                out, ORVANE_WS_NOT_SENT_FILE_UNREADABLE,
                "No se pudo leer el archivo a enviar; la solicitud no llego: " + http.error);
        case HttpOutcome::kAnswerLost:
            return Fail(out, ORVANE_WS_MAYBE_SENT_ANSWER_LOST,
                        std::string("Sin respuesta completa del servicio web; la solicitud pudo "
                                    "llegar, ") +
                            operation.afterSent + " (" + http.error + ").");
        case HttpOutcome::kAnswerTooLarge:
            return FailAfterSent(out, ORVANE_WS_MAYBE_SENT_BAD_ANSWER, operation,
                                 "La respuesta del servicio web excede " +
                                     std::to_string(settings.answerBytes) + " bytes");
        case HttpOutcome::kAnswered:
            break;
    }
    const bool parsed = ParseAnswer(&http.body, answer);
    if (parsed && answer->kind == Answer::Kind::kFault && !answer->codigo.empty()) {
        return Refused(out, *answer);
    }
    if (http.status != 200) {
        return FailAfterSent(out, ORVANE_WS_MAYBE_SENT_HTTP_STATUS, operation,
                             "El servicio web respondio HTTP " + std::to_string(http.status));
    }
    if (!parsed || answer->kind != expected) {
        return FailAfterSent(out, ORVANE_WS_MAYBE_SENT_BAD_ANSWER, operation,
                             "La respuesta del servicio web no es valida");
    }
    if (answer->codigo.empty()) {
        return FailAfterSent(out, ORVANE_WS_MAYBE_SENT_INCOMPLETE, operation,
                             "La respuesta del servicio web no trae codigo");
    }
    if (answer->codigo != ORVANE_CODE_ACCEPTED) {
        return Refused(out, *answer);
    }
    return ORVANE_SOAP_ANSWERED;
}

// Nothing may be thrown across the C boundary: anything unexpected (memory
// exhausted, above all) is a failed call.
template <typename Out, typename Body>
int Guarded(Out* out, Body&& body) {
    if (out == nullptr) {
        return ORVANE_SOAP_FAILED;
    }
    return orvane::shared::CallContained(body, [out] {
        out->errIs = 1;
        PutFieldCut(out->errCode, ORVANE_WS_MAYBE_SENT_INTERNAL);
        PutFieldCut(out->errMessage,
                    "Error interno del cliente del servicio web; la solicitud pudo llegar, "
                    "consulte antes de volver a enviar.");
        return ORVANE_SOAP_FAILED;
    });
}

int Envio(const InParameter& in, const SendValParameter& val, SendOutParameter* out) {
    ModuleSettings settings;
    int r = Prepare(in, &settings, out);
    if (r != ORVANE_SOAP_ANSWERED) {
        return r;
    }
    const std::string fileName = FieldText(val.fileName);
    auto zip = std::make_unique<ZipFile>();
    if (!zip->Open(fileName, settings.zipBytes)) {
        return Fail(out, ORVANE_WS_NOT_SENT_FILE_UNREADABLE,
                    "No se pudo leer el archivo a enviar: " + zip->error());
    }
    SendFields fields;
    fields.nombreArchivo = FileNameForService(fileName);
    fields.numeroTransaccion = Cp1252ToUtf8(FieldText(val.numeroTransaccion));
    fields.guid = Cp1252ToUtf8(FieldText(in.guid));
    fields.ip = Cp1252ToUtf8(FieldText(in.ip));
    fields.mac = Cp1252ToUtf8(FieldText(in.mac));
    StreamedBody body = BuildStreamedSendBody(CredentialsOf(in), fields, std::move(zip),
                                              FieldText(in.activeMtom) == "true", DrawMimeNames());

    Answer answer;
    r = Exchange(in, kEnviar, Answer::Kind::kSend, std::move(body), settings, out, &answer);
    if (r != ORVANE_SOAP_ANSWERED) {
        return r;
    }
    // Accepted only with an acknowledgement the host can read as XML.
    std::string acuse;
    if (!AcuseForRecord(answer.acuse, &acuse)) {
        return FailAfterSent(out, ORVANE_WS_MAYBE_SENT_INCOMPLETE, kEnviar,
                             "El servicio web acepto sin un acuse XML valido");
    }
    out->errIs = 0;
    PutFieldCut(out->errMessage, Utf8ToCp1252(answer.idAcuse));
    if (acuse.size() <= kMaxAcuseInRecord) {
        PutFieldCut(out->errCode, Utf8ToCp1252(answer.codigo));
        PutFieldCut(out->stringXml, acuse);
        return ORVANE_SOAP_ANSWERED;
    }
    // Too large for the record: handed over as a file that the caller moves.
    std::string path = StoreFile(
        FieldText(val.pathAttachIn),
        "orvane_acuse_" + SafeFileName(FieldText(out->errMessage), "respuesta.xml") + ".xml", acuse,
        sizeof(out->stringXml) - 1);
    if (path.empty()) {
        return Fail(out, ORVANE_WS_MAYBE_SENT_CANNOT_STORE,
                    "El servicio web acepto el envio pero no se pudo guardar el acuse; consulte "
                    "antes de volver a enviar.");
    }
    PutFieldCut(out->errCode, ORVANE_ACUSE_FILE_BIG);
    PutFieldCut(out->stringXml, path);
    return ORVANE_SOAP_ANSWERED;
}

int Recepcion(const InParameter& in, const ReceiveValParameter& val, ReceiveOutParameter* out) {
    ModuleSettings settings;
    int r = Prepare(in, &settings, out);
    if (r != ORVANE_SOAP_ANSWERED) {
        return r;
    }
    HttpBody query = BuildQueryBody(CredentialsOf(in), Cp1252ToUtf8(FieldText(val.consulta)));
    StreamedBody body = {query.contentType, std::make_unique<TextBody>(std::move(query.bytes))};
    Answer answer;
    r = Exchange(in, kConsultar, Answer::Kind::kQuery, std::move(body), settings, out, &answer);
    if (r != ORVANE_SOAP_ANSWERED) {
        return r;
    }
    if (!answer.hasFile) {
        return FailAfterSent(out, ORVANE_WS_MAYBE_SENT_INCOMPLETE, kConsultar,
                             "El servicio web respondio 00 sin el archivo de respuesta");
    }
    std::string path = StoreFile(
        FieldText(val.pathAttachIn),
        "orvane_resp_" + SafeFileName(Utf8ToCp1252(answer.nombreArchivo), "respuesta.xml"),
        answer.contenido, sizeof(out->file_detail) - 1);
    if (path.empty()) {
        return Fail(out, ORVANE_WS_MAYBE_SENT_CANNOT_STORE,
                    "No se pudo guardar el archivo de respuesta recibido; puede volver a "
                    "consultar.");
    }
    out->errIs = 0;
    PutFieldCut(out->errCode, Utf8ToCp1252(answer.codigo));
    PutFieldCut(out->errMessage, Utf8ToCp1252(answer.mensaje));
    PutFieldCut(out->file_detail, path);
    return ORVANE_SOAP_ANSWERED;
}

}  // namespace

extern "C" {

ORVANE_MODULE_EXPORT int gSoapEnvio(InParameter in, SendValParameter val, SendOutParameter* out) {
    return Guarded(out, [&] { return Envio(in, val, out); });
}

ORVANE_MODULE_EXPORT int gSoapRecepcion(InParameter in, ReceiveValParameter val,
                                        ReceiveOutParameter* out) {
    return Guarded(out, [&] { return Recepcion(in, val, out); });
}

// A test hook: makes the module's own file operations (reading the ZIP
// file and the settings file, storing an acknowledgement or a response
// file) fail when `hook` says so; null switches it off.
ORVANE_MODULE_EXPORT void OrvaneModuleSetFaultHook(OrvaneFaultHook hook) {
    orvane::shared::SetFaultHook(hook);
}

}  // extern "C"

// The controller binds them through these types.
static_assert(std::is_same_v<decltype(&gSoapEnvio), gSoapEnvio_t>);
static_assert(std::is_same_v<decltype(&gSoapRecepcion), gSoapRecepcion_t>);

// orvane_ws_receptor: the SOAP client through which the controller sends
// files to the receptor service and queries it. Exported with C linkage:
//
//   int gSoapEnvio(InParameter, SendValParameter, SendOutParameter*)
//   int gSoapRecepcion(InParameter, ReceiveValParameter, ReceiveOutParameter*)
//
// Both return 0 when the service answered the request, 1 when it refused it
// with a fault (errIs 1, errCode and errMessage from the fault), and -1 when
// the call itself failed (errIs 1 and one of the client codes of README.md).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>

#include "cp1252.h"
#include "noexcept_boundary.h"
#include "safename.h"
#include "soapmessages.h"
#include "transport.h"
#include "wsfields.h"
#include "wsrecords.h"

namespace {

using namespace orvane_ws_receptor;
using orvane::FieldText;
using orvane::PutFieldCut;
using orvane::shared::Cp1252ToUtf8;
using orvane::shared::Utf8ToCp1252;

// Client-side failures, in errCode.
const char kCodeFileUnreadable[] = "-101";
const char kCodeNoConnection[] = "-102";
const char kCodeHttpStatus[] = "-103";
const char kCodeBadAnswer[] = "-104";
const char kCodeCannotStore[] = "-105";
const char kCodeBadParameters[] = "-106";
const char kCodeInternal[] = "-107";

// ZIP files larger than this are not sent.
const std::uintmax_t kMaxZipBytes = std::uintmax_t{32} << 20;
const size_t kMaxAcuseInRecord = 131071;

template <typename Out>
int Fail(Out* out, const char* code, const std::string& message) {
    out->errIs = 1;
    PutFieldCut(out->errCode, code);
    PutFieldCut(out->errMessage, message);
    return ORVANE_SOAP_FAILED;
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

bool ReadWhole(const std::string& path, std::string* bytes) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxZipBytes) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes->assign(static_cast<size_t>(size), '\0');
    return in.read(&(*bytes)[0], static_cast<std::streamsize>(size)) || size == 0;
}

// A name made from the service's text that stays inside the folder.
std::string SafeName(const std::string& name) {
    std::string safe = orvane::shared::SafeNamePart(orvane::shared::LastPathComponent(name), 120);
    return safe.empty() ? std::string("respuesta.xml") : safe;
}

// Writes `bytes` to a new file in `folder` (the system's temporary folder
// when empty or missing), never over an existing one. Empty on failure.
std::string StoreFile(std::string folder, const std::string& name, const std::string& bytes) {
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        folder = std::filesystem::temp_directory_path(error).string();
    }
    for (int n = 0; n < 1000; ++n) {
        std::string candidate =
            (std::filesystem::path(folder) / (n == 0 ? name : std::to_string(n) + "_" + name))
                .string();
        // "x": fails when the file exists, so nothing is ever replaced.
        FILE* file = std::fopen(candidate.c_str(), "wbx");
        if (file == nullptr) {
            if (std::filesystem::exists(candidate, error)) {
                continue;
            }
            return std::string();
        }
        bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        written = std::fclose(file) == 0 && written;
        if (!written) {
            std::remove(candidate.c_str());
            return std::string();
        }
        return candidate;
    }
    return std::string();
}

// Posts the request and reads the answer; -1 with errCode set when no
// answer of the service came back.
template <typename Out>
int Exchange(const InParameter& in, const char* action, const HttpBody& body, Out* out,
             Answer* answer) {
    const std::string url = FieldText(in.url);
    if (url.empty()) {
        return Fail(out, kCodeBadParameters, "No se indico la direccion del servicio web.");
    }
    HttpResult http = PostSoap(url, action, body.contentType, body.bytes, ProxyOf(in));
    if (!http.transferred) {
        return Fail(out, kCodeNoConnection,
                    "No se pudo conectar con el servicio web: " + http.error);
    }
    if (!ParseAnswer(http.body, answer) || (http.status != 200 && !answer->fault)) {
        if (http.status != 200) {
            return Fail(out, kCodeHttpStatus,
                        "El servicio web respondio HTTP " + std::to_string(http.status) + ".");
        }
        return Fail(out, kCodeBadAnswer, "La respuesta del servicio web no es valida.");
    }
    if (answer->fault) {
        out->errIs = 1;
        PutFieldCut(out->errCode, Utf8ToCp1252(answer->codigo));
        PutFieldCut(out->errMessage, Utf8ToCp1252(answer->mensaje));
        return ORVANE_SOAP_REFUSED;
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
        PutFieldCut(out->errCode, kCodeInternal);
        PutFieldCut(out->errMessage, "Error interno del cliente del servicio web.");
        return ORVANE_SOAP_FAILED;
    });
}

int Envio(const InParameter& in, const SendValParameter& val, SendOutParameter* out) {
    SendRequest request;
    const std::string fileName = FieldText(val.fileName);
    if (!ReadWhole(fileName, &request.contenido)) {
        return Fail(out, kCodeFileUnreadable, "No se pudo leer el archivo a enviar.");
    }
    request.nombreArchivo = Cp1252ToUtf8(std::filesystem::path(fileName).filename().string());
    request.numeroTransaccion = Cp1252ToUtf8(FieldText(val.numeroTransaccion));
    request.guid = Cp1252ToUtf8(FieldText(in.guid));
    request.ip = Cp1252ToUtf8(FieldText(in.ip));
    request.mac = Cp1252ToUtf8(FieldText(in.mac));
    HttpBody body = BuildSendBody(CredentialsOf(in), request, FieldText(in.activeMtom) == "true");

    Answer answer;
    int r = Exchange(in, "urn:orvane:receptor:v1#enviar", body, out, &answer);
    if (r != ORVANE_SOAP_ANSWERED) {
        return r;
    }
    out->errIs = 0;
    PutFieldCut(out->errMessage, Utf8ToCp1252(answer.idAcuse));
    const std::string acuse = Utf8ToCp1252(answer.acuse);
    if (acuse.size() <= kMaxAcuseInRecord) {
        PutFieldCut(out->errCode, Utf8ToCp1252(answer.codigo));
        PutFieldCut(out->stringXml, acuse);
        return ORVANE_SOAP_ANSWERED;
    }
    // Too large for the record: handed over as a file that the caller moves.
    std::string path =
        StoreFile(FieldText(val.pathAttachIn),
                  "orvane_acuse_" + SafeName(FieldText(out->errMessage)) + ".xml", acuse);
    if (path.empty() || path.size() >= sizeof(out->stringXml)) {
        return Fail(out, kCodeCannotStore, "No se pudo guardar el acuse recibido.");
    }
    PutFieldCut(out->errCode, ORVANE_ACUSE_FILE_BIG);
    PutFieldCut(out->stringXml, path);
    return ORVANE_SOAP_ANSWERED;
}

int Recepcion(const InParameter& in, const ReceiveValParameter& val, ReceiveOutParameter* out) {
    HttpBody body = BuildQueryBody(CredentialsOf(in), Cp1252ToUtf8(FieldText(val.consulta)));
    Answer answer;
    int r = Exchange(in, "urn:orvane:receptor:v1#consultar", body, out, &answer);
    if (r != ORVANE_SOAP_ANSWERED) {
        return r;
    }
    out->errIs = 0;
    PutFieldCut(out->errCode, Utf8ToCp1252(answer.codigo));
    PutFieldCut(out->errMessage, Utf8ToCp1252(answer.mensaje));
    if (answer.codigo == ORVANE_CODE_RESPONSE_FILE && answer.hasFile) {
        std::string path = StoreFile(FieldText(val.pathAttachIn),
                                     "orvane_resp_" + SafeName(Utf8ToCp1252(answer.nombreArchivo)),
                                     answer.contenido);
        if (path.empty() || path.size() >= sizeof(out->file_detail)) {
            return Fail(out, kCodeCannotStore, "No se pudo guardar el archivo recibido.");
        }
        PutFieldCut(out->file_detail, path);
    }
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

}  // extern "C"

// The controller binds them through these types.
static_assert(std::is_same_v<decltype(&gSoapEnvio), gSoapEnvio_t>);
static_assert(std::is_same_v<decltype(&gSoapRecepcion), gSoapRecepcion_t>);

// orvane_ws_receptor: the SOAP client through which the controller sends
// files to the receptor service and queries it. Exported with C linkage:
//
//   int gSoapEnvio(InParameter, SendValParameter, SendOutParameter*)
//   int gSoapRecepcion(InParameter, ReceiveValParameter, ReceiveOutParameter*)
//
// Both return 0 when the service answered the request, 1 when it refused it
// with a fault (errIs 1, errCode and errMessage from the fault), and -1 when
// the call itself failed (errIs 1 and one of the client codes of README.md).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "soapmessages.h"
#include "textcodec.h"
#include "transport.h"
#include "wsrecords.h"

namespace {

using namespace wsreceptor;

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

template <size_t N>
std::string Field(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

template <typename Out>
int Fail(Out* out, const char* code, const std::string& message) {
    out->errIs = 1;
    Put(out->errCode, code);
    Put(out->errMessage, message);
    return -1;
}

Credentials CredentialsOf(const InParameter& in) {
    return {AnsiToUtf8(Field(in.ruc) + Field(in.usuario)), AnsiToUtf8(Field(in.password))};
}

ProxySettings ProxyOf(const InParameter& in) {
    ProxySettings proxy;
    proxy.active = Field(in.proxyActive) == "true";
    proxy.address = Field(in.proxyAddress);
    proxy.port = in.proxyPort;
    proxy.user = Field(in.proxyUser);
    proxy.password = Field(in.proxyPassword);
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
    std::string safe = std::filesystem::path(name).filename().string().substr(0, 120);
    for (char& c : safe) {
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
            c = '_';
        }
    }
    if (safe.empty() || safe == "." || safe == "..") {
        safe = "respuesta.xml";
    }
    return safe;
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
    const std::string url = Field(in.url);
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
        Put(out->errCode, Utf8ToAnsi(answer->codigo));
        Put(out->errMessage, Utf8ToAnsi(answer->mensaje));
        return 1;
    }
    return 0;
}

// Nothing may be thrown across the C boundary: anything unexpected (memory
// exhausted, above all) is a failed call.
template <typename Out, typename Body>
int Guarded(Out* out, Body&& body) {
    if (out == nullptr) {
        return -1;
    }
    try {
        return body();
    } catch (...) {
        return Fail(out, kCodeInternal, "Error interno del cliente del servicio web.");
    }
}

int Envio(const InParameter& in, const SendValParameter& val, SendOutParameter* out) {
    SendRequest request;
    const std::string fileName = Field(val.fileName);
    if (!ReadWhole(fileName, &request.contenido)) {
        return Fail(out, kCodeFileUnreadable, "No se pudo leer el archivo a enviar.");
    }
    request.nombreArchivo = AnsiToUtf8(std::filesystem::path(fileName).filename().string());
    request.numeroTransaccion = AnsiToUtf8(Field(val.numeroTransaccion));
    request.guid = AnsiToUtf8(Field(in.guid));
    request.ip = AnsiToUtf8(Field(in.ip));
    request.mac = AnsiToUtf8(Field(in.mac));
    HttpBody body = BuildSendBody(CredentialsOf(in), request, Field(in.activeMtom) == "true");

    Answer answer;
    int r = Exchange(in, "urn:orvane:receptor:v1#enviar", body, out, &answer);
    if (r != 0) {
        return r;
    }
    out->errIs = 0;
    Put(out->errMessage, Utf8ToAnsi(answer.idAcuse));
    const std::string acuse = Utf8ToAnsi(answer.acuse);
    if (acuse.size() <= kMaxAcuseInRecord) {
        Put(out->errCode, Utf8ToAnsi(answer.codigo));
        Put(out->stringXml, acuse);
        return 0;
    }
    // Too large for the record: handed over as a file that the caller moves.
    std::string path =
        StoreFile(Field(val.pathAttachIn),
                  "orvane_acuse_" + SafeName(Field(out->errMessage)) + ".xml", acuse);
    if (path.empty() || path.size() >= sizeof(out->stringXml)) {
        return Fail(out, kCodeCannotStore, "No se pudo guardar el acuse recibido.");
    }
    Put(out->errCode, "ACUSE_FILE_BIG");
    Put(out->stringXml, path);
    return 0;
}

int Recepcion(const InParameter& in, const ReceiveValParameter& val, ReceiveOutParameter* out) {
    HttpBody body = BuildQueryBody(CredentialsOf(in), AnsiToUtf8(Field(val.consulta)));
    Answer answer;
    int r = Exchange(in, "urn:orvane:receptor:v1#consultar", body, out, &answer);
    if (r != 0) {
        return r;
    }
    out->errIs = 0;
    Put(out->errCode, Utf8ToAnsi(answer.codigo));
    Put(out->errMessage, Utf8ToAnsi(answer.mensaje));
    if (answer.codigo == "00" && answer.hasFile) {
        std::string path = StoreFile(Field(val.pathAttachIn),
                                     "orvane_resp_" + SafeName(Utf8ToAnsi(answer.nombreArchivo)),
                                     answer.contenido);
        if (path.empty() || path.size() >= sizeof(out->file_detail)) {
            return Fail(out, kCodeCannotStore, "No se pudo guardar el archivo recibido.");
        }
        Put(out->file_detail, path);
    }
    return 0;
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

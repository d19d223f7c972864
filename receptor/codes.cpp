/*
 * Turns each receptor Code into the fault the client sees: a four-digit code, a Spanish message
 * and whether the server rather than the request is to blame, with MakeFailure adding an optional
 * detail.
 */
#include "codes.h"

namespace receptor {

namespace {

struct Entry {
    const char* code;
    const char* message;
    bool server;
};

// The first two digits group the codes: 01 credentials, 02 the SOAP message, 03 the uploaded file,
// 04 queries, 05 internal errors.
Entry Lookup(Code code) {
    switch (code) {
        case Code::kNoSecurityHeader:
            return {"0101", "Falta la cabecera de seguridad con el UsernameToken.", false};
        case Code::kBadCredentials:
            return {"0102", "Usuario o clave incorrectos.", false};
        case Code::kPasswordType:
            return {"0103", "Tipo de clave no admitido, use PasswordText.", false};
        case Code::kNotSoapEnvelope:
            return {"0201", "El mensaje no es un sobre SOAP 1.1 valido.", false};
        case Code::kUnknownOperation:
            return {"0202", "Operacion desconocida.", false};
        case Code::kBadField:
            return {"0203", "Campo ausente o invalido", false};
        case Code::kBadBase64:
            return {"0204", "El contenido del archivo no es base64 valido.", false};
        case Code::kBadMtom:
            return {"0205", "El paquete MTOM es invalido o le falta el adjunto.", false};
        case Code::kBadFileName:
            return {"0301", "Nombre de archivo invalido.", false};
        case Code::kNotZip:
            return {"0302", "El archivo no es un ZIP valido.", false};
        case Code::kEntryCount:
            return {"0303", "El archivo ZIP debe contener exactamente un elemento.", false};
        case Code::kEntryNotXml:
            return {"0304", "El elemento del ZIP no es un archivo con extension XML.", false};
        case Code::kDocumentNotWellFormed:
            return {"0305", "El documento XML no esta bien formado.", false};
        case Code::kDocumentTooLarge:
            return {"0306", "El documento XML excede el tamano permitido.", false};
        case Code::kEmptyQuery:
            return {"0401", "La consulta esta vacia.", false};
        case Code::kUnknownQuery:
            return {"0402", "No existe envio para la consulta.", false};
        case Code::kStoreFailed:
            // Only the store and read failures and the fallback mark the server as at fault.
            return {"0501", "Error interno al guardar el envio.", true};
        case Code::kReadFailed:
            return {"0502", "Error interno al leer el archivo de respuesta.", true};
    }
    // Reached for a value that no case names, such as a Code made by casting an integer.
    return {"0500", "Error interno.", true};
}

}  // namespace

Failure MakeFailure(Code code, const std::string& detail) {
    Entry entry = Lookup(code);
    Failure failure;
    failure.code = entry.code;
    failure.message = entry.message;
    if (!detail.empty()) {
        // With detail "ruc", kBadField gives "Campo ausente o invalido: ruc."; its message alone
        // has no closing period, so the added detail ends the sentence.
        failure.message += ": " + detail + ".";
    }
    failure.server = entry.server;
    return failure;
}

}  // namespace receptor

// The SOAP messages of the receptor service as this client writes and reads
// them (config/ReceptorService.wsdl): request envelopes with the WS-Security
// UsernameToken, the MTOM form of a send, and the answers and faults.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "requestbody.h"

namespace orvane_ws_receptor {

struct Credentials {
    std::string username;  // ruc immediately followed by usuario (UTF-8)
    std::string password;
};

// The texts of a send besides the file (UTF-8).
struct SendFields {
    std::string nombreArchivo;
    std::string numeroTransaccion;
    std::string guid;
    std::string ip;
    std::string mac;
};

// The attachment's Content-ID and the MIME boundary of an MTOM send, drawn
// from the system's random source for every request. The boundary carries
// 128 random bits drawn once the file is fixed, so it cannot occur in the
// file by chance and the file is not searched for it.
struct MimeNames {
    std::string attachmentId;
    std::string boundary;
};
MimeNames DrawMimeNames();

// A whole HTTP body and its Content-Type.
struct HttpBody {
    std::string contentType;
    std::string bytes;
};

// A body streamed as the transport reads it, and its Content-Type.
struct StreamedBody {
    std::string contentType;
    std::unique_ptr<BodySource> source;
};

// The send request, read from the open ZIP file while it is sent.
StreamedBody BuildStreamedSendBody(const Credentials& credentials, const SendFields& fields,
                                   std::unique_ptr<ZipFile> zip, bool mtom, const MimeNames& names);
// The same request built whole in memory from the file's bytes: the
// reference that the streamed form must match byte for byte.
HttpBody BuildSendBody(const Credentials& credentials, const SendFields& fields,
                       const std::string& contenido, bool mtom, const MimeNames& names);
HttpBody BuildQueryBody(const Credentials& credentials, const std::string& consulta);

// What came back: a fault, or the answer of one of the two operations.
struct Answer {
    Answer() = default;
    Answer(const Answer&) = delete;  // contenido points into its own storage
    Answer& operator=(const Answer&) = delete;

    enum class Kind { kFault, kSend, kQuery };
    Kind kind = Kind::kFault;
    // A fault's come from its errorReceptor detail, or else from faultcode
    // and faultstring.
    std::string codigo;
    std::string mensaje;
    std::string idAcuse;         // send
    std::string acuse;           // send
    std::string nombreArchivo;   // query
    std::string_view contenido;  // query, decoded within storage
    bool hasFile = false;        // query
    std::string storage;         // the answer's body, parsed in place
};

// Reads a response envelope, taking `body` into answer->storage and parsing
// it there, the response file decoded over its own text; false when it is
// not one this client understands.
bool ParseAnswer(std::string* body, Answer* answer);

// The acknowledgement as the records hold it: Windows-1252, and an XML
// declaration that names that encoding (added, or rewritten from the
// service's). False when the service's text is not a well-formed XML
// document, or would not be one in Windows-1252 (a name holding a
// character that Windows-1252 lacks).
bool AcuseForRecord(std::string_view utf8, std::string* acuse);

}  // namespace orvane_ws_receptor

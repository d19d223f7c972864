// The SOAP messages of the receptor service as this client writes and reads
// them (config/ReceptorService.wsdl): request envelopes with the WS-Security
// UsernameToken, the MTOM form of a send, and the answers and faults.
#pragma once

#include <string>

namespace orvane_ws_receptor {

struct Credentials {
    std::string username;  // ruc immediately followed by usuario (UTF-8)
    std::string password;
};

struct SendRequest {
    std::string nombreArchivo;
    std::string contenido;  // the ZIP file's bytes
    std::string numeroTransaccion;
    std::string guid;
    std::string ip;
    std::string mac;
};

// A whole HTTP body and its Content-Type.
struct HttpBody {
    std::string contentType;
    std::string bytes;
};

HttpBody BuildSendBody(const Credentials& credentials, const SendRequest& request, bool mtom);
HttpBody BuildQueryBody(const Credentials& credentials, const std::string& consulta);

// What came back: either the operation's answer or a fault.
struct Answer {
    bool fault = false;
    std::string codigo;
    std::string mensaje;
    std::string idAcuse;        // send
    std::string acuse;          // send
    std::string nombreArchivo;  // query
    std::string contenido;      // query, decoded
    bool hasFile = false;       // query
};

// Reads a response envelope; false when it is not one this client understands.
bool ParseAnswer(const std::string& body, Answer* answer);

}  // namespace orvane_ws_receptor

#include "soapmessages.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <random>
#include <sstream>

#include "base64.h"

namespace orvane_ws_receptor {

namespace {

const char kSoapNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
const char kServiceNs[] = "urn:orvane:receptor:v1";
const char kWsseNs[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char kPasswordText[] =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-username-token-profile-1.0#PasswordText";
const char kXopNs[] = "http://www.w3.org/2004/08/xop/include";

// Hexadecimal digits from the system's random source: attachment names and
// MIME boundaries must not be guessable from one request to the next, but
// they protect no secret.
std::string Hex(size_t bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::random_device source;
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        unsigned value = source() & 0xFF;
        out.push_back(kDigits[value >> 4]);
        out.push_back(kDigits[value & 15]);
    }
    return out;
}

// An envelope with the security header; returns the body element.
pugi::xml_node StartEnvelope(pugi::xml_document& doc, const Credentials& credentials) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node envelope = doc.append_child("soapenv:Envelope");
    envelope.append_attribute("xmlns:soapenv") = kSoapNs;
    envelope.append_attribute("xmlns:tns") = kServiceNs;
    pugi::xml_node security = envelope.append_child("soapenv:Header").append_child("wsse:Security");
    security.append_attribute("xmlns:wsse") = kWsseNs;
    security.append_attribute("soapenv:mustUnderstand") = "1";
    pugi::xml_node token = security.append_child("wsse:UsernameToken");
    token.append_child("wsse:Username").text() = credentials.username.c_str();
    pugi::xml_node password = token.append_child("wsse:Password");
    password.append_attribute("Type") = kPasswordText;
    password.text() = credentials.password.c_str();
    return envelope.append_child("soapenv:Body");
}

std::string Serialize(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

std::string LocalName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon == nullptr ? name : colon + 1;
}

pugi::xml_node Child(pugi::xml_node parent, const char* local) {
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && LocalName(child.name()) == local) {
            return child;
        }
    }
    return pugi::xml_node();
}

pugi::xml_node FirstElement(pugi::xml_node parent) {
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element) {
            return child;
        }
    }
    return pugi::xml_node();
}

std::string Text(pugi::xml_node parent, const char* local) {
    return Child(parent, local).child_value();
}

}  // namespace

HttpBody BuildSendBody(const Credentials& credentials, const SendRequest& request, bool mtom) {
    pugi::xml_document doc;
    pugi::xml_node send = StartEnvelope(doc, credentials).append_child("tns:enviar");
    send.append_child("tns:nombreArchivo").text() = request.nombreArchivo.c_str();
    pugi::xml_node content = send.append_child("tns:contenidoArchivo");
    const std::string attachmentId = "zip-" + Hex(8) + "@orvane";
    if (mtom) {
        pugi::xml_node include = content.append_child("xop:Include");
        include.append_attribute("xmlns:xop") = kXopNs;
        include.append_attribute("href") = ("cid:" + attachmentId).c_str();
    } else {
        content.text() = orvane::shared::Base64Encode(request.contenido).c_str();
    }
    send.append_child("tns:numeroTransaccion").text() = request.numeroTransaccion.c_str();
    send.append_child("tns:guid").text() = request.guid.c_str();
    send.append_child("tns:ip").text() = request.ip.c_str();
    send.append_child("tns:mac").text() = request.mac.c_str();
    std::string envelope = Serialize(doc);
    if (!mtom) {
        return {"text/xml; charset=utf-8", envelope};
    }
    // MTOM: the envelope as the root part, the ZIP's raw bytes as the second.
    std::string boundary;
    do {
        boundary = "orvane-" + Hex(16);
    } while (request.contenido.find(boundary) != std::string::npos);
    std::string body = "--" + boundary +
                       "\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"text/xml\""
                       "\r\nContent-Transfer-Encoding: 8bit\r\nContent-ID: <root@orvane>\r\n\r\n" +
                       envelope + "\r\n--" + boundary +
                       "\r\nContent-Type: application/zip\r\nContent-Transfer-Encoding: binary"
                       "\r\nContent-ID: <" +
                       attachmentId + ">\r\n\r\n";
    body += request.contenido;
    body += "\r\n--" + boundary + "--\r\n";
    return {
        "multipart/related; type=\"application/xop+xml\"; start=\"<root@orvane>\"; "
        "start-info=\"text/xml\"; boundary=\"" +
            boundary + "\"",
        body};
}

HttpBody BuildQueryBody(const Credentials& credentials, const std::string& consulta) {
    pugi::xml_document doc;
    StartEnvelope(doc, credentials)
        .append_child("tns:consultar")
        .append_child("tns:consulta")
        .text() = consulta.c_str();
    return {"text/xml; charset=utf-8", Serialize(doc)};
}

bool ParseAnswer(const std::string& body, Answer* answer) {
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return false;
    }
    pugi::xml_node envelope = FirstElement(doc);
    if (!envelope || LocalName(envelope.name()) != "Envelope") {
        return false;
    }
    pugi::xml_node payload = FirstElement(Child(envelope, "Body"));
    if (!payload) {
        return false;
    }
    const std::string name = LocalName(payload.name());
    if (name == "Fault") {
        answer->fault = true;
        pugi::xml_node detail = Child(Child(payload, "detail"), "errorReceptor");
        answer->codigo = Text(detail, "codigo");
        answer->mensaje = Text(detail, "mensaje");
        if (answer->mensaje.empty()) {
            answer->mensaje = Text(payload, "faultstring");
        }
        return true;
    }
    answer->codigo = Text(payload, "codigo");
    answer->mensaje = Text(payload, "mensaje");
    if (name == "enviarResponse") {
        answer->idAcuse = Text(payload, "idAcuse");
        answer->acuse = Text(payload, "acuse");
        return true;
    }
    if (name == "consultarResponse") {
        pugi::xml_node content = Child(payload, "contenidoArchivo");
        answer->nombreArchivo = Text(payload, "nombreArchivo");
        answer->hasFile = static_cast<bool>(content);
        return !answer->hasFile ||
               orvane::shared::Base64Decode(content.child_value(), orvane::shared::Base64Form::kXml,
                                            &answer->contenido);
    }
    return false;
}

}  // namespace orvane_ws_receptor

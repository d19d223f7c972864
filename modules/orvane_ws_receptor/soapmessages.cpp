/*
 * Writes the SOAP requests of the receptor service with pugixml and reads its answers. Both send
 * builders share AppendSend and the raw serialization, so the streamed body, cut around the file's
 * content, matches the body built whole byte for byte. ParseAnswer takes the response body into
 * the Answer and parses it in place, so the decoded response file is a view into that same
 * storage. AcuseForRecord checks the acknowledgement as XML, converts it to Windows-1252 and
 * rewrites its declaration to name that encoding.
 */
#include "soapmessages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <random>
#include <sstream>

#include "base64.h"
#include "cp1252.h"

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
const char kXmlContentType[] = "text/xml; charset=utf-8";

// Hexadecimal digits from the system's random source: attachment names and
// MIME boundaries must not be guessable from one request to the next, but
// they protect no secret.
// One source serves a request's names: opening it costs more than drawing.
std::string Hex(std::random_device& source, size_t bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        // Each 32-bit draw feeds four bytes, low byte first, each written as two digits high
        // nibble first: 0x12345678 gives "78563412".
        if (i % 4 == 0) {
            value = source();
        }
        out.push_back(kDigits[(value >> 4) & 15]);
        out.push_back(kDigits[value & 15]);
        value >>= 8;
    }
    return out;
}

// An envelope with the security header; returns the body element.
pugi::xml_node StartEnvelope(pugi::xml_document& doc, const Credentials& credentials) {
    // The declaration names UTF-8, which is what pugixml writes for the texts set below.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node envelope = doc.append_child("soapenv:Envelope");
    envelope.append_attribute("xmlns:soapenv") = kSoapNs;
    envelope.append_attribute("xmlns:tns") = kServiceNs;
    pugi::xml_node security = envelope.append_child("soapenv:Header").append_child("wsse:Security");
    security.append_attribute("xmlns:wsse") = kWsseNs;
    // The header is marked mandatory, so the service may not ignore the credentials.
    security.append_attribute("soapenv:mustUnderstand") = "1";
    pugi::xml_node token = security.append_child("wsse:UsernameToken");
    token.append_child("wsse:Username").text() = credentials.username.c_str();
    pugi::xml_node password = token.append_child("wsse:Password");
    password.append_attribute("Type") = kPasswordText;
    // pugixml escapes the password and username as text, so markup characters in them cannot
    // change the envelope.
    password.text() = credentials.password.c_str();
    return envelope.append_child("soapenv:Body");
}

std::string Serialize(const pugi::xml_document& doc) {
    std::ostringstream out;
    // format_raw adds no indentation or line breaks, so the serialized bytes depend only on the
    // tree, which the cut in BuildStreamedSendBody relies on.
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

std::string LocalName(const char* name) {
    // Only the part after the first colon counts, so elements match whatever prefix the service
    // gives their namespace; the namespace itself is not checked.
    const char* colon = std::strchr(name, ':');
    return colon == nullptr ? name : colon + 1;
}

pugi::xml_node Child(pugi::xml_node parent, const char* local) {
    for (pugi::xml_node child : parent.children()) {
        // Only elements count: text, comments and other nodes between them are skipped.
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
    // A missing element yields the empty text.
    return Child(parent, local).child_value();
}

// The enviar element with its children; returns contenidoArchivo, whose
// content the caller fills in.
pugi::xml_node AppendSend(pugi::xml_document& doc, const Credentials& credentials,
                          const SendFields& fields) {
    pugi::xml_node send = StartEnvelope(doc, credentials).append_child("tns:enviar");
    send.append_child("tns:nombreArchivo").text() = fields.nombreArchivo.c_str();
    // contenidoArchivo is appended second, before the other fields, so its content comes between
    // nombreArchivo and numeroTransaccion.
    pugi::xml_node content = send.append_child("tns:contenidoArchivo");
    send.append_child("tns:numeroTransaccion").text() = fields.numeroTransaccion.c_str();
    send.append_child("tns:guid").text() = fields.guid.c_str();
    send.append_child("tns:ip").text() = fields.ip.c_str();
    send.append_child("tns:mac").text() = fields.mac.c_str();
    return content;
}

void IncludeAttachment(pugi::xml_node content, const std::string& attachmentId) {
    pugi::xml_node include = content.append_child("xop:Include");
    include.append_attribute("xmlns:xop") = kXopNs;
    // The href must equal the Content-ID that MtomHead writes for the attachment part, both taken
    // from the same names.attachmentId.
    include.append_attribute("href") = ("cid:" + attachmentId).c_str();
}

// MTOM: the envelope as the root part, the ZIP's raw bytes as the second.
std::string MtomContentType(const std::string& boundary) {
    // start names the Content-ID of the root part that MtomHead writes.
    return "multipart/related; type=\"application/xop+xml\"; start=\"<root@orvane>\"; "
           "start-info=\"text/xml\"; boundary=\"" +
           boundary + "\"";
}

std::string MtomHead(const MimeNames& names, const std::string& envelope) {
    // Headers and parts are separated by CRLF, and a blank line ends each part's headers, so the
    // attachment's bytes follow the last header directly.
    return "--" + names.boundary +
           "\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"text/xml\""
           "\r\nContent-Transfer-Encoding: 8bit\r\nContent-ID: <root@orvane>\r\n\r\n" +
           envelope + "\r\n--" + names.boundary +
           "\r\nContent-Type: application/zip\r\nContent-Transfer-Encoding: binary"
           "\r\nContent-ID: <" +
           names.attachmentId + ">\r\n\r\n";
}

std::string MtomTail(const std::string& boundary) {
    // The leading CRLF ends the attachment's bytes, and the trailing "--" closes the multipart
    // body.
    return "\r\n--" + boundary + "--\r\n";
}

// The base64 text of `node`, decoded where it lies in `buffer`, the parsed
// document's: a large response file needs no second copy.
bool DecodeInPlace(pugi::xml_node node, std::string* buffer, std::string_view* bytes) {
    char* const begin = &(*buffer)[0];
    const char* text = node.child_value();
    // A node with no text gives a pointer outside the parsed buffer, so there is nothing to decode
    // over.
    if (text < begin || text >= begin + buffer->size()) {
        // No text in the document: pugixml's own empty one.
        std::string none;
        *bytes = std::string_view();
        // The text is still checked as base64, but its decoded bytes are discarded and contenido
        // stays empty.
        return orvane::shared::Base64Decode(text, orvane::shared::Base64Form::kXml, &none);
    }
    // Recomputing the pointer from begin gives a writable pointer to the same place in the buffer.
    char* raw = begin + (text - begin);
    size_t size = std::strlen(raw);
    // The decoded bytes are written over the text, and size shrinks to their count.
    if (!orvane::shared::Base64DecodeInPlace(raw, &size, orvane::shared::Base64Form::kXml)) {
        return false;
    }
    *bytes = std::string_view(raw, size);
    return true;
}

}  // namespace

MimeNames DrawMimeNames() {
    std::random_device source;
    // The attachment id carries 8 random bytes (16 digits) and the boundary 16 bytes (32 digits),
    // drawn from one source.
    return {"zip-" + Hex(source, 8) + "@orvane", "orvane-" + Hex(source, 16)};
}

StreamedBody BuildStreamedSendBody(const Credentials& credentials, const SendFields& fields,
                                   std::unique_ptr<ZipFile> zip, bool mtom,
                                   const MimeNames& names) {
    pugi::xml_document doc;
    pugi::xml_node content = AppendSend(doc, credentials, fields);
    auto body = std::make_unique<ChainedBody>();
    if (mtom) {
        IncludeAttachment(content, names.attachmentId);
        // The envelope is serialized after the xop:Include is added, so the head already refers to
        // the attachment.
        body->Append(std::make_unique<TextBody>(MtomHead(names, Serialize(doc))));
        body->Append(std::make_unique<RawContent>(std::move(zip)));
        body->Append(std::make_unique<TextBody>(MtomTail(names.boundary)));
        return {MtomContentType(names.boundary), std::move(body)};
    }
    // The envelope around a one-character stand-in, cut where the file's
    // text goes. Every text before it is escaped, so the first opening tag
    // of the element is the element's own.
    content.text() = "-";
    const std::string envelope = Serialize(doc);
    const std::string openTag = "<tns:contenidoArchivo>";
    // For example "...<tns:contenidoArchivo>-</tns:contenidoArchivo>..." is cut just after the
    // opening tag's ">".
    const size_t start = envelope.find(openTag) + openTag.size();
    body->Append(std::make_unique<TextBody>(envelope.substr(0, start)));
    body->Append(std::make_unique<Base64Content>(std::move(zip)));
    // start + 1 skips the one "-" character, so the third part begins with the closing tag.
    body->Append(std::make_unique<TextBody>(envelope.substr(start + 1)));
    return {kXmlContentType, std::move(body)};
}

HttpBody BuildSendBody(const Credentials& credentials, const SendFields& fields,
                       const std::string& contenido, bool mtom, const MimeNames& names) {
    pugi::xml_document doc;
    pugi::xml_node content = AppendSend(doc, credentials, fields);
    if (!mtom) {
        // Here the whole file is encoded into memory.
        content.text() = orvane::shared::Base64Encode(contenido).c_str();
        return {kXmlContentType, Serialize(doc)};
    }
    IncludeAttachment(content, names.attachmentId);
    return {MtomContentType(names.boundary),
            MtomHead(names, Serialize(doc)) + contenido + MtomTail(names.boundary)};
}

HttpBody BuildQueryBody(const Credentials& credentials, const std::string& consulta) {
    pugi::xml_document doc;
    StartEnvelope(doc, credentials)
        .append_child("tns:consultar")
        .append_child("tns:consulta")
        .text() = consulta.c_str();
    return {kXmlContentType, Serialize(doc)};
}

bool ParseAnswer(std::string* body, Answer* answer) {
    answer->storage = std::move(*body);
    std::string* text = &answer->storage;
    pugi::xml_document doc;
    // A non-empty buffer is required before indexing its first byte. In-place parsing writes the
    // unescaped texts into storage, which stays alive after the document.
    if (text->empty() || !doc.load_buffer_inplace(&(*text)[0], text->size(), pugi::parse_default,
                                                  pugi::encoding_utf8)) {
        return false;
    }
    pugi::xml_node envelope = FirstElement(doc);
    if (!envelope || LocalName(envelope.name()) != "Envelope") {
        return false;
    }
    // The payload is the Body's first element, whatever follows it.
    pugi::xml_node payload = FirstElement(Child(envelope, "Body"));
    if (!payload) {
        return false;
    }
    const std::string name = LocalName(payload.name());
    if (name == "Fault") {
        answer->kind = Answer::Kind::kFault;
        pugi::xml_node detail = Child(Child(payload, "detail"), "errorReceptor");
        // A missing detail gives empty texts, which leads to the fault's generic parts below.
        answer->codigo = Text(detail, "codigo");
        answer->mensaje = Text(detail, "mensaje");
        if (answer->codigo.empty()) {
            // Not the service's own detail: the fault's generic parts.
            answer->codigo = Text(payload, "faultcode");
            answer->mensaje = Text(payload, "faultstring");
        } else if (answer->mensaje.empty()) {
            answer->mensaje = Text(payload, "faultstring");
        }
        return true;
    }
    // A send or query answer may carry codigo and mensaje; for an unknown payload they are set
    // even though the result is false.
    answer->codigo = Text(payload, "codigo");
    answer->mensaje = Text(payload, "mensaje");
    if (name == "enviarResponse") {
        answer->kind = Answer::Kind::kSend;
        answer->idAcuse = Text(payload, "idAcuse");
        answer->acuse = Text(payload, "acuse");
        return true;
    }
    if (name == "consultarResponse") {
        answer->kind = Answer::Kind::kQuery;
        pugi::xml_node content = Child(payload, "contenidoArchivo");
        answer->nombreArchivo = Text(payload, "nombreArchivo");
        answer->hasFile = static_cast<bool>(content);
        // A query answer without contenidoArchivo is accepted with hasFile false, and a present
        // one must decode as base64.
        return !answer->hasFile || DecodeInPlace(content, text, &answer->contenido);
    }
    return false;
}

bool AcuseForRecord(std::string_view utf8, std::string* acuse) {
    // A byte order mark or white space in front would put the declaration
    // out of its place: the document starts after them.
    const std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (utf8.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        utf8.remove_prefix(kByteOrderMark.size());
    }
    // Text of only white space, or nothing after the byte order mark, is no document.
    const size_t start = utf8.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return false;
    }
    utf8.remove_prefix(start);
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_declaration,
                         pugi::encoding_utf8)) {
        return false;
    }
    size_t elements = 0;
    for (pugi::xml_node child : doc.children()) {
        // Exactly one top-level element is required, so text with several roots or none is
        // refused.
        elements += child.type() == pugi::node_element;
    }
    if (elements != 1) {
        return false;
    }
    // The whole input, declaration included, is converted, so text after the declaration keeps its
    // place in the converted bytes.
    const std::string text = orvane::shared::Utf8ToCp1252(utf8);
    std::string version = "1.0";
    std::string standalone;
    size_t rest = 0;
    pugi::xml_node declaration = doc.first_child();
    // The trimmed text begins with the declaration when pugixml finds one, so the first "?>" in
    // the converted text ends it.
    if (declaration.type() == pugi::node_declaration) {
        if (declaration.attribute("version")) {
            version = declaration.attribute("version").value();
        }
        // A missing standalone attribute yields the empty text, and then none is written.
        standalone = declaration.attribute("standalone").value();
        // Without a declaration, rest stays 0 and the whole text follows the new one: "<a/>"
        // becomes "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>".
        rest = text.find("?>") + 2;
    }
    *acuse = "<?xml version=\"" + version + "\" encoding=\"windows-1252\"" +
             (standalone.empty() ? std::string() : " standalone=\"" + standalone + "\"") + "?>" +
             text.substr(rest);
    // A name with a character Windows-1252 lacks became "?", which no
    // name may hold: the converted bytes must still be a document.
    pugi::xml_document converted;
    // The new declaration names Windows-1252 while the parser is told Latin-1, so the check rests
    // on the bytes' structure; the result is the answer, and *acuse is already written either way.
    return static_cast<bool>(converted.load_buffer(acuse->data(), acuse->size(),
                                                   pugi::parse_default | pugi::parse_declaration,
                                                   pugi::encoding_latin1));
}

}  // namespace orvane_ws_receptor

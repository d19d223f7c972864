/*
 * Reads SOAP 1.1 requests and writes the receptor's answers. Envelope::Parse takes the HTTP body,
 * splits an MTOM package into its root part and attachments keyed by Content-ID, parses the root
 * in place with pugixml while leaving references unresolved, then checks the envelope and the
 * WS-Security UsernameToken. ReadOperation must follow a successful Parse: it reads the operation
 * element Parse recorded and may move the body into the send input, which ends the envelope's use
 * of it. Elements are matched by resolving each prefix through the xmlns attributes of the element
 * and its ancestors. The Build functions each create a fresh SOAP 1.1 document and serialize it
 * without formatting.
 */
#include "soap.h"

#include <httplib.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "base64.h"
#include "cp1252.h"
#include "crypto.h"
#include "mime.h"

namespace receptor {

namespace {

// The URIs are compared as exact strings against the resolved xmlns value. The 1.2 URI is only
// used to recognise a version mismatch.
constexpr const char kSoap11[] = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char kSoap12[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char kWsse[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char kPasswordText[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0"
    "#PasswordText";
constexpr const char kXop[] = "http://www.w3.org/2004/08/xop/include";
// Passed to SplitMultipart as the most parts a package may have.
constexpr size_t kMaxMimeParts = 8;

// Room the client's records give each field, less the terminating NUL.
constexpr size_t kMaxFileName = 255;
constexpr size_t kMaxTransaction = 49;
constexpr size_t kMaxGuid = 255;
constexpr size_t kMaxIp = 39;
constexpr size_t kMaxMac = 19;
constexpr size_t kMaxQuery = 4095;

// Drops any prefix: "wsse:Username" gives "Username", and a name without a prefix comes back
// whole.
std::string LocalName(pugi::xml_node node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Encodes one scalar value as one to four UTF-8 bytes. ResolveReferences calls it only after
// checking the value. Example: 0xE9 is below 0x800, so it becomes 0xC3 0xA9.
void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xc0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xe0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        *out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        *out += static_cast<char>(0xf0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        *out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Appends raw text with its character and entity references resolved. A
// reference to NUL gives a NUL, for the caller to judge. False for a
// malformed reference or one to anything but a Unicode scalar value.
bool ResolveReferences(const char* raw, std::string* out) {
    // The five predefined XML entities. Each name includes its semicolon, so a match consumes it;
    // any other named entity makes the call fail.
    static const struct {
        const char* name;
        char value;
    } kEntities[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
    for (const char* p = raw; *p != '\0';) {
        const char* amp = std::strchr(p, '&');
        if (amp == nullptr) {
            out->append(p);
            break;
        }
        out->append(p, static_cast<size_t>(amp - p));
        p = amp + 1;
        if (*p == '#') {
            // Only a lowercase x starts a hex reference. "&#X41;" is read as decimal and fails,
            // because X is not a digit and no digits are found.
            bool hex = p[1] == 'x';
            const char* digits = p + (hex ? 2 : 1);
            uint32_t code = 0;
            const char* q = digits;
            // In decimal mode the isdigit test stops the loop at a letter, and the ';' check below
            // then fails.
            for (; std::isxdigit(static_cast<unsigned char>(*q)) && (hex || std::isdigit(*q));
                 ++q) {
                int digit = std::isdigit(*q) ? *q - '0' : (std::tolower(*q) - 'a' + 10);
                code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
                // The limit is checked after each digit, so a long run of digits cannot wrap code
                // past it: the largest intermediate value still fits in 32 bits.
                if (code > 0x10ffff) {
                    return false;
                }
            }
            // A reference with no digits, without a closing ';', or to a surrogate code point is
            // rejected.
            if (q == digits || *q != ';' || (code >= 0xd800 && code <= 0xdfff)) {
                return false;
            }
            AppendUtf8(code, out);
            p = q + 1;
            continue;
        }
        bool known = false;
        for (const auto& entity : kEntities) {
            size_t length = std::strlen(entity.name);
            if (std::strncmp(p, entity.name, length) == 0) {
                *out += entity.value;
                p += length;
                known = true;
                break;
            }
        }
        // A bare '&', or an unknown name such as "&nbsp;", fails the whole text.
        if (!known) {
            return false;
        }
    }
    return true;
}

// A malformed reference yields a string holding only a NUL. No namespace URI or the PasswordText
// type can equal it, so callers see a mismatch instead of a shortened value.
std::string AttributeValue(pugi::xml_attribute attribute) {
    std::string value;
    return ResolveReferences(attribute.value(), &value) ? value : std::string(1, '\0');
}

// Finds the declaring attribute (xmlns:prefix, or plain xmlns when there is no prefix) on the
// element or its nearest ancestor that has one. The walk stops at the document node. The result is
// empty when no ancestor declares the prefix, so an undeclared prefix matches no namespace.
std::string NamespaceOf(pugi::xml_node node) {
    std::string name = node.name();
    size_t colon = name.find(':');
    std::string attribute = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        if (pugi::xml_attribute declared = n.attribute(attribute.c_str())) {
            return AttributeValue(declared);
        }
    }
    return std::string();
}

bool Is(pugi::xml_node node, const char* ns, const char* local) {
    return node.type() == pugi::node_element && LocalName(node) == local && NamespaceOf(node) == ns;
}

// Searches direct children only. A null parent has no children and gives a null node, so lookups
// can be chained, as Parse does for the UsernameToken.
pugi::xml_node FindChild(pugi::xml_node parent, const char* ns, const char* local) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (Is(child, ns, local)) {
            return child;
        }
    }
    return pugi::xml_node();
}

// Skips text, comments and processing instructions. It is used both to find the operation element
// and to reject fields that hold child elements.
pugi::xml_node FirstElement(pugi::xml_node parent) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            return child;
        }
    }
    return pugi::xml_node();
}

// The element's text, references resolved; false for a malformed reference.
bool TextOf(pugi::xml_node node, std::string* text) {
    text->clear();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata) {
            if (!ResolveReferences(child.value(), text)) {
                return false;
            }
        } else if (child.type() == pugi::node_cdata) {
            *text += child.value();
        }
    }
    return true;
}

// Well-formed UTF-8 and, unless controls are allowed, without control
// characters other than tab and line ends: text that can go back out in an
// XML document.
bool IsCleanText(const std::string& text, bool controlsAllowed = false) {
    if (!orvane::shared::IsWellFormedUtf8(text)) {
        return false;
    }
    if (controlsAllowed) {
        return true;
    }
    // Checks bytes, not code points. UTF-8 multibyte sequences use only bytes of 0x80 and above,
    // so only ASCII controls can be caught here.
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

// controlsAllowed leaves control characters to a later, stricter check of
// the field (the file name's).
std::optional<Failure> ReadText(pugi::xml_node operation, const char* name, size_t maxLength,
                                bool mayBeEmpty, std::string* value, bool controlsAllowed = false) {
    // A field is rejected when it is absent, holds a child element, has a bad reference, is longer
    // than maxLength bytes after references are resolved, is empty where that is not allowed, or
    // is not clean text. Each of these cases gives kBadField with the field's name.
    pugi::xml_node node = FindChild(operation, kServiceNamespace, name);
    if (!node || FirstElement(node) || !TextOf(node, value) || value->size() > maxLength ||
        (!mayBeEmpty && value->empty()) || !IsCleanText(*value, controlsAllowed)) {
        return MakeFailure(Code::kBadField, name);
    }
    return std::nullopt;
}

void Declare(pugi::xml_document& document) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

pugi::xml_node StartEnvelope(pugi::xml_document& document) {
    Declare(document);
    // Answers always use SOAP 1.1 with the soap prefix; callers add their elements to the Body
    // returned.
    pugi::xml_node envelope = document.append_child("soap:Envelope");
    envelope.append_attribute("xmlns:soap") = kSoap11;
    return envelope.append_child("soap:Body");
}

std::string Serialize(const pugi::xml_document& document) {
    std::ostringstream out;
    // With format_raw no indentation or newlines are added to the output.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

pugi::xml_node AddServiceElement(pugi::xml_node parent, const char* name) {
    // Declares the tns prefix on the element itself; its children from AddServiceText inherit the
    // declaration.
    pugi::xml_node element = parent.append_child((std::string("tns:") + name).c_str());
    element.append_attribute("xmlns:tns") = kServiceNamespace;
    return element;
}

void AddServiceText(pugi::xml_node parent, const char* name, const std::string& value) {
    // pugixml escapes markup characters in the value when the document is saved.
    parent.append_child((std::string("tns:") + name).c_str()).text().set(value.c_str());
}

}  // namespace

// Only the media type decides. Parameters such as boundary and start are read later by Parse, and
// a header ParseContentType rejects is unsupported.
Packaging PackagingOf(const std::string& contentType) {
    ContentType parsed;
    if (!ParseContentType(contentType, &parsed)) {
        return Packaging::kUnsupported;
    }
    if (parsed.type == "text/xml") {
        return Packaging::kPlain;
    }
    if (parsed.type == "multipart/related") {
        return Packaging::kMtom;
    }
    return Packaging::kUnsupported;
}

// Hides pugixml from the header. operation is the first element inside Body, or null when Body
// holds none.
struct Envelope::Document {
    pugi::xml_document xml;
    pugi::xml_node operation;
};

Envelope::Envelope() : document_(new Document) {}
Envelope::~Envelope() = default;

std::optional<Failure> Envelope::Parse(Packaging packaging, const std::string& contentType,
                                       ByteBuffer body) {
    // From here the envelope owns the body. The parsed tree and the attachment views point into
    // it, so it must stay in place until ReadOperation hands it on.
    body_ = std::move(body);
    char* soapText = body_.data();
    size_t soapSize = body_.size();
    if (packaging == Packaging::kMtom) {
        ContentType parsed;
        std::vector<MimePart> parts;
        // A missing boundary parameter, or a package SplitMultipart rejects, counts as a broken
        // MTOM package.
        if (!ParseContentType(contentType, &parsed) || parsed.params.count("boundary") == 0 ||
            !SplitMultipart(body_.view(), parsed.params["boundary"], kMaxMimeParts, &parts)) {
            return MakeFailure(Code::kBadMtom);
        }
        // The start parameter picks the root part by Content-ID; without it the first part is the
        // root. A start that names no part fails.
        std::string start = StripAngles(parsed.params["start"]);
        size_t root = 0;
        if (!start.empty()) {
            root = parts.size();
            for (size_t i = 0; i < parts.size(); ++i) {
                if (StripAngles(parts[i].headers["content-id"]) == start) {
                    root = i;
                    break;
                }
            }
            if (root == parts.size()) {
                return MakeFailure(Code::kBadMtom);
            }
        }
        // Every other part becomes an attachment keyed by its Content-ID without angle brackets,
        // and a later part with the same ID replaces an earlier one. Only the identity transfer
        // encodings are accepted, because the bytes are used exactly as they lie.
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i == root) {
                continue;
            }
            std::string encoding = parts[i].headers["content-transfer-encoding"];
            if (!encoding.empty() && encoding != "binary" && encoding != "8bit" &&
                encoding != "7bit") {
                return MakeFailure(Code::kBadMtom);
            }
            attachments_[StripAngles(parts[i].headers["content-id"])] = parts[i].body;
        }
        // The parts lie in the body, which this envelope owns: the root part
        // may be parsed where it is.
        soapText = body_.data() + (parts[root].body.data() - body_.data());
        soapSize = parts[root].body.size();
    }

    pugi::xml_document& xml = document_->xml;
    // Leaving out parse_escapes keeps references as written, so TextOf and AttributeValue can
    // check them field by field. parse_doctype keeps any DOCTYPE as a node, so the loop below can
    // refuse it instead of it being skipped.
    const unsigned kNoReferences =
        (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_doctype;
    pugi::xml_parse_result parsed =
        soapSize == 0 ? xml.load_string("")
                      : xml.load_buffer_inplace(soapText, soapSize, kNoReferences);
    if (!parsed) {
        return MakeFailure(Code::kNotSoapEnvelope);
    }
    for (pugi::xml_node child = xml.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_doctype) {
            return MakeFailure(Code::kNotSoapEnvelope);  // SOAP forbids a DTD
        }
    }
    pugi::xml_node envelope = xml.document_element();
    if (LocalName(envelope) != "Envelope" || NamespaceOf(envelope) != kSoap11) {
        Failure failure = MakeFailure(Code::kNotSoapEnvelope);
        // A SOAP 1.2 envelope is still refused, but it is flagged so that BuildFault answers with
        // VersionMismatch.
        failure.versionMismatch = NamespaceOf(envelope) == kSoap12;
        return failure;
    }
    // The Header is optional at this step. Only the Body is required.
    pugi::xml_node header = FindChild(envelope, kSoap11, "Header");
    pugi::xml_node body_ = FindChild(envelope, kSoap11, "Body");
    if (!body_) {
        return MakeFailure(Code::kNotSoapEnvelope);
    }
    document_->operation = FirstElement(body_);

    // A missing Header, Security or UsernameToken gives null nodes down the chain, so every one of
    // these cases ends in kNoSecurityHeader.
    pugi::xml_node token = FindChild(FindChild(header, kWsse, "Security"), kWsse, "UsernameToken");
    pugi::xml_node username = FindChild(token, kWsse, "Username");
    pugi::xml_node password = FindChild(token, kWsse, "Password");
    if (!username || !password) {
        return MakeFailure(Code::kNoSecurityHeader);
    }
    // An absent Type attribute is taken as PasswordText.
    pugi::xml_attribute type = password.attribute("Type");
    if (type && AttributeValue(type) != kPasswordText) {
        return MakeFailure(Code::kPasswordType);
    }
    // A malformed reference in either credential gives kBadCredentials. Checking the values is
    // left to the caller.
    if (!TextOf(username, &username_) || !TextOf(password, &password_)) {
        return MakeFailure(Code::kBadCredentials);
    }
    return std::nullopt;
}

std::string Envelope::OperationName() const {
    return document_->operation ? LocalName(document_->operation) : std::string();
}

std::optional<Failure> Envelope::ReadOperation(Operation* operation, SendInput* send,
                                               std::string* consulta) {
    pugi::xml_node node = document_->operation;
    // consultar has one field, which may be empty; send is left untouched.
    if (Is(node, kServiceNamespace, "consultar")) {
        *operation = Operation::kConsultar;
        return ReadText(node, "consulta", kMaxQuery, true, consulta);
    }
    if (!Is(node, kServiceNamespace, "enviar")) {
        return MakeFailure(Code::kUnknownOperation);
    }
    *operation = Operation::kEnviar;
    std::optional<Failure> failure;
    // Fields are read in this order, and the first one that fails names the failure. Only the file
    // name lets control characters through here.
    if ((failure = ReadText(node, "nombreArchivo", kMaxFileName, false, &send->fileName, true)) ||
        (failure = ReadText(node, "numeroTransaccion", kMaxTransaction, false,
                            &send->numeroTransaccion)) ||
        (failure = ReadText(node, "guid", kMaxGuid, true, &send->guid)) ||
        (failure = ReadText(node, "ip", kMaxIp, true, &send->ip)) ||
        (failure = ReadText(node, "mac", kMaxMac, true, &send->mac))) {
        return failure;
    }
    pugi::xml_node content = FindChild(node, kServiceNamespace, "contenidoArchivo");
    if (!content) {
        return MakeFailure(Code::kBadField, "contenidoArchivo");
    }
    if (pugi::xml_node include = FirstElement(content)) {
        // MTOM: the bytes are in the attachment the XOP reference names.
        std::string href = AttributeValue(include.attribute("href"));
        if (!Is(include, kXop, "Include") || href.compare(0, 4, "cid:") != 0) {
            return MakeFailure(Code::kBadMtom);
        }
        // The cid: URL is percent-decoded before the lookup, so "cid:a%40b" finds the part whose
        // Content-ID is a@b.
        auto found = attachments_.find(httplib::detail::decode_url(href.substr(4), false));
        if (found == attachments_.end()) {
            return MakeFailure(Code::kBadMtom);
        }
        // The view points into the body, so the body moves along with it to keep the bytes alive.
        // After this the tree and the attachments must not be used.
        send->content = found->second;
        send->storage = std::move(body_);
        return std::nullopt;
    }
    // The usual form: one run of text without references, lying in the body,
    // decoded where it lies.
    pugi::xml_node text = content.first_child();
    // Because parsing was in place, pugixml's text may point into body_. The range check below
    // confirms this before the text is overwritten with the decoded bytes.
    char* raw = text ? const_cast<char*>(text.value()) : nullptr;
    if (text && !text.next_sibling() &&
        (text.type() == pugi::node_cdata ||
         (text.type() == pugi::node_pcdata && std::strchr(raw, '&') == nullptr)) &&
        raw >= body_.data() && raw < body_.data() + body_.size()) {
        // Decoding shrinks the text where it lies (every 4 characters give at most 3 bytes), and
        // size is updated to the decoded length.
        size_t size = std::strlen(raw);
        if (!orvane::shared::Base64DecodeInPlace(raw, &size, orvane::shared::Base64Form::kXml)) {
            return MakeFailure(Code::kBadBase64);
        }
        send->content = std::string_view(raw, size);
        send->storage = std::move(body_);
        return std::nullopt;
    }
    // The fallback for content split into several nodes, mixed with CDATA, or holding references.
    // The whole text is resolved and decoded into a copy, which is appended to storage, and the
    // body stays with the envelope.
    std::string whole;
    std::string bytes;
    if (!TextOf(content, &whole) ||
        !orvane::shared::Base64Decode(whole, orvane::shared::Base64Form::kXml, &bytes) ||
        !send->storage.Append(bytes.data(), bytes.size())) {
        return MakeFailure(Code::kBadBase64);
    }
    send->content = send->storage.view();
    return std::nullopt;
}

// Always reports success; failures go out through BuildFault instead.
std::string BuildSendResponse(const SendResult& result) {
    pugi::xml_document document;
    pugi::xml_node response = AddServiceElement(StartEnvelope(document), "enviarResponse");
    AddServiceText(response, "codigo", kCodeOk);
    AddServiceText(response, "mensaje", "Archivo recibido y aceptado.");
    AddServiceText(response, "idAcuse", result.idAcuse);
    AddServiceText(response, "acuse", result.acuse);
    return Serialize(document);
}

std::string BuildQueryResponse(const QueryResult& result) {
    pugi::xml_document document;
    pugi::xml_node response = AddServiceElement(StartEnvelope(document), "consultarResponse");
    AddServiceText(response, "codigo", kCodeOk);
    AddServiceText(response, "mensaje", "Archivo de respuesta disponible.");
    AddServiceText(response, "nombreArchivo", result.fileName);
    // The file is sent inline as base64 text, not as an MTOM attachment.
    AddServiceText(response, "contenidoArchivo", orvane::shared::Base64Encode(result.content));
    return Serialize(document);
}

std::string BuildFault(const Failure& failure) {
    pugi::xml_document document;
    pugi::xml_node fault = StartEnvelope(document).append_child("soap:Fault");
    // VersionMismatch comes before the server flag, which then chooses between Server and Client.
    // The code and message are repeated in detail under the service namespace.
    const char* code = failure.versionMismatch ? "soap:VersionMismatch"
                       : failure.server        ? "soap:Server"
                                               : "soap:Client";
    fault.append_child("faultcode").text().set(code);
    fault.append_child("faultstring").text().set(failure.message.c_str());
    pugi::xml_node detail = AddServiceElement(fault.append_child("detail"), "errorReceptor");
    AddServiceText(detail, "codigo", failure.code);
    AddServiceText(detail, "mensaje", failure.message);
    return Serialize(document);
}

std::string WsdlWithAddress(const std::string& wsdl, const std::string& location) {
    pugi::xml_document document;
    // parse_full keeps comments, declarations and processing instructions through the rewrite.
    if (!document.load_buffer(wsdl.data(), wsdl.size(), pugi::parse_full)) {
        return std::string();
    }
    // Only the first soap:address in document order is changed. If it has no location attribute,
    // the set_value call on the null attribute changes nothing.
    pugi::xml_node address = document.find_node([](pugi::xml_node node) {
        return Is(node, "http://schemas.xmlsoap.org/wsdl/soap/", "address");
    });
    if (!address) {
        return std::string();
    }
    address.attribute("location").set_value(location.c_str());
    std::ostringstream out;
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

}  // namespace receptor

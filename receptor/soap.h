// SOAP 1.1 on the receptor's side: reading a request envelope (plain, or as
// an MTOM/XOP package), and writing answers and faults. pugixml knows nothing
// of namespaces, so elements are matched here by namespace URI and local name
// after resolving their prefixes.
#ifndef ORVANE_RECEPTOR_SOAP_H
#define ORVANE_RECEPTOR_SOAP_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bytebuffer.h"
#include "codes.h"
#include "receptor.h"

namespace receptor {

inline constexpr const char kServiceNamespace[] = "urn:orvane:receptor:v1";

enum class Packaging { kPlain, kMtom, kUnsupported };

// text/xml is a plain envelope, multipart/related an MTOM package.
Packaging PackagingOf(const std::string& contentType);

enum class Operation { kEnviar, kConsultar };

// A parsed request envelope with its credentials. The envelope keeps the
// HTTP body and reads it where it lies: the XML parser resolves nothing in
// place (references are resolved here, field by field, so that one to a
// character a field cannot hold is seen instead of cutting the field), and
// the file's base64 text is decoded over itself. Not copyable.
class Envelope {
  public:
    Envelope();
    ~Envelope();
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;

    // Reads the HTTP body. Fails with 0201 (not a SOAP 1.1 envelope), 0205 (a
    // broken MTOM package), 0101 (no UsernameToken) or 0103 (a password type
    // other than PasswordText).
    std::optional<Failure> Parse(Packaging packaging, const std::string& contentType,
                                 ByteBuffer body);

    const std::string& Username() const { return username_; }
    const std::string& Password() const { return password_; }

    // Which operation the body asks for, and its fields. Fails with 0202,
    // 0203, 0204 or 0205. For enviar, ruc and usuario are left to the caller,
    // and the body goes with the file's bytes into send->storage: after that
    // only Username, Password and OperationName may be used.
    std::optional<Failure> ReadOperation(Operation* operation, SendInput* send,
                                         std::string* consulta);

    // The local name of the body's element, for the request log.
    std::string OperationName() const;

  private:
    struct Document;
    std::unique_ptr<Document> document_;
    ByteBuffer body_;
    std::map<std::string, std::string_view> attachments_;  // Content-ID -> bytes in body_
    std::string username_;
    std::string password_;
};

std::string BuildSendResponse(const SendResult& result);
std::string BuildQueryResponse(const QueryResult& result);
std::string BuildFault(const Failure& failure);

// The WSDL with its service address replaced by location. Empty when the
// WSDL cannot be read.
std::string WsdlWithAddress(const std::string& wsdl, const std::string& location);

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_SOAP_H

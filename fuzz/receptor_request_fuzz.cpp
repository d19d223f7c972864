// The receptor's reading of a request: the Content-Type header and the body,
// plain or as an MTOM package. Input: the Content-Type value up to the first
// LF, then the body. A value of "text/xml" takes the plain path; anything
// else is read as MIME (an MTOM package when it parses as multipart/related).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mime.h"
#include "soap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    const std::string contentType = newline == std::string::npos ? input : input.substr(0, newline);
    const std::string body =
        newline == std::string::npos ? std::string() : input.substr(newline + 1);

    receptor::ContentType parsed;
    if (receptor::ParseContentType(contentType, &parsed)) {
        if (parsed.type.empty()) {
            std::abort();
        }
        std::vector<receptor::MimePart> parts;
        const size_t kMaxParts = 8;
        if (receptor::SplitMultipart(body, parsed.params["boundary"], kMaxParts, &parts) &&
            (parts.empty() || parts.size() > kMaxParts)) {
            std::abort();
        }
        for (const receptor::MimePart& part : parts) {
            if (part.body.size() > body.size()) {
                std::abort();
            }
            receptor::StripAngles(part.headers.count("content-id") ? part.headers.at("content-id")
                                                                   : std::string());
        }
    }

    receptor::Packaging packaging = receptor::PackagingOf(contentType);
    if (packaging == receptor::Packaging::kUnsupported) {
        packaging = receptor::Packaging::kPlain;
    }
    receptor::ByteBuffer owned;
    owned.Append(body.data(), body.size());
    receptor::Envelope envelope;
    if (envelope.Parse(packaging, contentType, std::move(owned))) {
        return 0;
    }
    envelope.OperationName();
    receptor::Operation operation;
    receptor::SendInput send;
    std::string consulta;
    if (!envelope.ReadOperation(&operation, &send, &consulta)) {
        if (operation == receptor::Operation::kConsultar && consulta.size() > 4095) {
            std::abort();
        }
        if (operation == receptor::Operation::kEnviar &&
            (send.fileName.empty() || send.fileName.size() > 255 ||
             send.numeroTransaccion.empty() || send.numeroTransaccion.size() > 49 ||
             send.content.size() > body.size())) {
            std::abort();
        }
    }
    return 0;
}

// Every code the receptor service answers with. The same table, with what
// each code means for a client, is in config/ReceptorService.md; keep both in
// step.
#ifndef ORVANE_RECEPTOR_CODES_H
#define ORVANE_RECEPTOR_CODES_H

#include <string>

namespace receptor {

// Success: an accepted send, or a query answered with a response file.
inline constexpr const char kCodeOk[] = "00";

enum class Code {
    kNoSecurityHeader,       // 0101
    kBadCredentials,         // 0102
    kPasswordType,           // 0103
    kNotSoapEnvelope,        // 0201
    kUnknownOperation,       // 0202
    kBadField,               // 0203
    kBadBase64,              // 0204
    kBadMtom,                // 0205
    kBadFileName,            // 0301
    kNotZip,                 // 0302
    kEntryCount,             // 0303
    kEntryNotXml,            // 0304
    kDocumentNotWellFormed,  // 0305
    kDocumentTooLarge,       // 0306
    kEmptyQuery,             // 0401
    kUnknownQuery,           // 0402
    kStoreFailed,            // 0501
    kReadFailed,             // 0502
};

// A rejection or an error, answered as a SOAP fault.
struct Failure {
    std::string code;              // four digits, see the table above
    std::string message;           // Spanish, ASCII only
    bool server = false;           // soap:Server instead of soap:Client
    bool versionMismatch = false;  // a SOAP 1.2 envelope
};

// The failure for a code, its message extended by detail when given.
Failure MakeFailure(Code code, const std::string& detail = std::string());

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_CODES_H

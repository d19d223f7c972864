// The little of MIME that an MTOM/XOP request needs: the parameters of a
// Content-Type value and the parts of a multipart body. Strict: line ends are
// CR LF, as MIME requires, and anything unexpected makes the input invalid.
#ifndef ORVANE_RECEPTOR_MIME_H
#define ORVANE_RECEPTOR_MIME_H

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace receptor {

struct ContentType {
    std::string type;                           // lower case, "text/xml"
    std::map<std::string, std::string> params;  // names in lower case, values unquoted
};

bool ParseContentType(const std::string& value, ContentType* result);

struct MimePart {
    std::map<std::string, std::string> headers;  // names in lower case
    std::string_view body;                       // within the multipart body
};

// Splits a multipart body at boundary, leaving the parts' bodies where they
// are. Fails on a body without a closing delimiter, on a malformed part and
// on more than maxParts parts.
bool SplitMultipart(std::string_view body, const std::string& boundary, size_t maxParts,
                    std::vector<MimePart>* parts);

// "<id>" -> "id"; anything else unchanged.
std::string StripAngles(const std::string& id);

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_MIME_H

// Encodings and digests the receptor needs, all on top of OpenSSL.
#ifndef ORVANE_RECEPTOR_CODEC_H
#define ORVANE_RECEPTOR_CODEC_H

#include <string>
#include <string_view>

namespace receptor {

// Base64 without line breaks.
std::string Base64Encode(std::string_view bytes);

// Decodes xsd:base64Binary text: XML white space anywhere is ignored, padding
// is only allowed at the end. Returns false for anything else.
bool Base64Decode(std::string_view text, std::string* bytes);

// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
std::string Sha256Hex(std::string_view bytes);

// A fresh random (version 4) UUID in its 36-character lower-case form.
std::string NewUuid();

// True for exactly the form NewUuid produces.
bool IsUuid(std::string_view text);

// Compares two secrets in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_CODEC_H

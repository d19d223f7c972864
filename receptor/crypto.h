// Digests, identities and the comparison of secrets, on top of OpenSSL.
#ifndef ORVANE_RECEPTOR_CRYPTO_H
#define ORVANE_RECEPTOR_CRYPTO_H

#include <string>
#include <string_view>

namespace receptor {

// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
std::string Sha256Hex(std::string_view bytes);

// A fresh random (version 4) UUID in its 36-character lower-case form.
std::string NewUuid();

// True for exactly the form NewUuid produces.
bool IsUuid(std::string_view text);

// Compares two secrets in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_CRYPTO_H

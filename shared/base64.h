// Base64 (RFC 4648) in the two forms the system uses: the standard alphabet
// with "=" padding, as SOAP carries a file (xsd:base64Binary), and the URL
// alphabet without padding, as qemo_common prints its cipher texts.
//
// Decoding is strict: only the form's alphabet; padding only where it makes
// the text a whole number of four-character groups; the unused low bits of
// the last character zero, so that every byte sequence has exactly one text.
// The XML form also skips XML white space (space, tab, CR, LF) anywhere, as
// a SOAP peer may fold long texts. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::shared {

enum class Base64Form {
    kXml,  // "+/", padded; white space skipped when decoding
    kUrl,  // "-_", never padded, nothing skipped
};

// Characters that `size` bytes take.
constexpr size_t Base64Length(size_t size, Base64Form form) {
    return form == Base64Form::kXml ? (size + 2) / 3 * 4
                                    : size / 3 * 4 + (size % 3 == 0 ? 0 : size % 3 + 1);
}

// Appends the text of `size` bytes to `out`. A stream can be encoded in
// pieces: every piece but the last must be a multiple of three bytes.
void Base64Append(const void* data, size_t size, Base64Form form, std::string* out);

inline std::string Base64Encode(std::string_view bytes, Base64Form form = Base64Form::kXml) {
    std::string text;
    Base64Append(bytes.data(), bytes.size(), form, &text);
    return text;
}

// Replaces `out` with the decoded bytes; false, with `out` empty, for any
// text that is not strictly of the form.
bool Base64Decode(std::string_view text, Base64Form form, std::string* out);

// Decodes the text in data[0, *size) over itself, so that a large text needs
// no second buffer (the bytes never overtake the text they come from), and
// sets *size to the number of bytes. Takes exactly the texts Base64Decode
// takes; false for any other, the data then being of no use.
bool Base64DecodeInPlace(char* data, size_t* size, Base64Form form);

}  // namespace orvane::shared

// The SOAP client's reading of the service's answers, and its conversions
// between the records' Windows-1252 and the messages' UTF-8. The input is an
// answer body; the fields read from it go through Utf8ToCp1252 as the module
// does with them, and the whole input is also taken as a Windows-1252 text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cp1252.h"
#include "soapmessages.h"

namespace {

size_t Count(const std::string& text, char c) {
    size_t n = 0;
    for (char k : text) {
        n += k == c;
    }
    return n;
}

// Every Windows-1252 text survives the trip through UTF-8.
void CheckAnsiRoundTrip(const std::string& ansi) {
    if (orvane::shared::Utf8ToCp1252(orvane::shared::Cp1252ToUtf8(ansi)) != ansi) {
        std::abort();
    }
}

// A UTF-8 text converted without a single '?' of our own was well-formed and
// held only characters of Windows-1252: converting back must give it again.
void CheckUtf8(const std::string& utf8) {
    std::string ansi = orvane::shared::Utf8ToCp1252(utf8);
    if (ansi.size() > utf8.size()) {
        std::abort();
    }
    if (Count(ansi, '?') == Count(utf8, '?') && orvane::shared::Cp1252ToUtf8(ansi) != utf8) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckAnsiRoundTrip(input);
    CheckUtf8(input);

    orvane_ws_receptor::Answer answer;
    std::string body = input;
    if (orvane_ws_receptor::ParseAnswer(&body, &answer)) {
        for (const std::string* field : {&answer.codigo, &answer.mensaje, &answer.idAcuse,
                                         &answer.acuse, &answer.nombreArchivo}) {
            CheckUtf8(*field);
        }
        if (!answer.hasFile && !answer.contenido.empty()) {
            std::abort();
        }
        // An acknowledgement taken for the record always declares the
        // encoding of its bytes.
        std::string acuse;
        if (orvane_ws_receptor::AcuseForRecord(answer.acuse, &acuse) &&
            acuse.rfind("<?xml version=", 0) != 0) {
            std::abort();
        }
    }
    return 0;
}

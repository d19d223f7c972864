// Stand-in for orvane_ws_receptor in the controller's tests. When
// ORVANE_FAKE_DUMP names a file, the records received by value are written to
// it byte for byte; the answer comes from ORVANE_FAKE_SOAP (fields separated
// by '|'):  result|errIs|errCode|errMessage|payload
// where payload goes to stringXml (send) or file_detail (query).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wsrecords.h"

namespace {

std::vector<std::string> Fields() {
    std::vector<std::string> fields;
    const char* plan = std::getenv("ORVANE_FAKE_SOAP");
    std::string text = plan == nullptr ? "0|0|||" : plan;
    size_t start = 0;
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1) {
        fields.push_back(text.substr(start, bar - start));
    }
    fields.push_back(text.substr(start));
    fields.resize(5);
    return fields;
}

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
    field[N - 1] = '\0';
}

template <typename Val>
void Dump(const InParameter& in, const Val& val) {
    const char* path = std::getenv("ORVANE_FAKE_DUMP");
    if (path == nullptr) {
        return;
    }
    if (FILE* file = std::fopen(path, "wb")) {
        std::fwrite(&in, sizeof(in), 1, file);
        std::fwrite(&val, sizeof(val), 1, file);
        std::fclose(file);
    }
}

template <typename Out>
int Answer(Out* out, char* payloadField, size_t payloadSize) {
    std::vector<std::string> f = Fields();
    out->errIs = std::atoi(f[1].c_str());
    Put(out->errCode, f[2]);
    Put(out->errMessage, f[3]);
    std::strncpy(payloadField, f[4].c_str(), payloadSize - 1);
    return std::atoi(f[0].c_str());
}

}  // namespace

extern "C" {
ORVANE_MODULE_EXPORT int gSoapEnvio(InParameter in, SendValParameter val, SendOutParameter* out) {
    Dump(in, val);
    return Answer(out, out->stringXml, sizeof(out->stringXml));
}

ORVANE_MODULE_EXPORT int gSoapRecepcion(InParameter in, ReceiveValParameter val,
                                        ReceiveOutParameter* out) {
    Dump(in, val);
    return Answer(out, out->file_detail, sizeof(out->file_detail));
}
}

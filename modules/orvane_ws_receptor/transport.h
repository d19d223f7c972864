// The module's one seam to the system: a SOAP call over HTTP or HTTPS,
// optionally through a proxy. transport_curl.cpp implements it with libcurl
// (and finds the module's own folder for the private authority file); a
// Windows build puts its own transport file in its place.
#pragma once

#include <string>

namespace orvane_ws_receptor {

struct ProxySettings {
    bool active = false;
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
};

struct HttpResult {
    bool transferred = false;  // a complete HTTP answer arrived
    long status = 0;
    std::string body;
    std::string error;  // why nothing (complete) arrived
};

// Certificates of HTTPS services are checked against the system's
// authorities, or against this file when it lies beside the module.
constexpr const char kPrivateCaFile[] = "orvane-ca.pem";

// Answers larger than this are refused rather than held in memory.
constexpr size_t kMaxAnswerBytes = size_t{64} << 20;

HttpResult PostSoap(const std::string& url, const std::string& soapAction,
                    const std::string& contentType, const std::string& body,
                    const ProxySettings& proxy);

}  // namespace orvane_ws_receptor

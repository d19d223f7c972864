// The module's network: a SOAP call over HTTP or HTTPS, optionally through a
// proxy, with its body streamed from a BodySource. transport_curl.cpp
// implements it with libcurl on every system: over OpenSSL on Linux, over
// the system's own TLS (Schannel) on Windows, so that what a call does and
// how it ends are the same everywhere. The rest of the module's system needs
// are in system.h.
#pragma once

#include <cstdint>
#include <string>

#include "requestbody.h"

namespace orvane_ws_receptor {

struct ProxySettings {
    bool active = false;
    std::string address;
    int port = 0;
    std::string user;
    std::string password;
};

struct HttpRequest {
    std::string url;
    std::string soapAction;
    std::string contentType;
    BodySource* body = nullptr;  // read once, front to back; Size() is the Content-Length
    ProxySettings proxy;
    bool tunnelHttp = true;  // plain HTTP through the proxy in a tunnel too
    uint64_t connectSeconds = 0;
    uint64_t callSeconds = 0;
    uint64_t maxAnswerBytes = 0;
};

// How a call ended. Only the first four leave the service untouched: the
// request never reached it whole.
enum class HttpOutcome {
    kNotSent,         // no connection, or it broke before the whole request was sent
    kProxyRefused,    // the proxy refused the credentials (or asked for some)
    kBodyFailed,      // the body could not be read: the request was abandoned
    kNotConfigured,   // the transport could not even be set up
    kAnswered,        // a complete HTTP answer arrived
    kAnswerLost,      // the whole request was sent, no complete answer came back
    kAnswerTooLarge,  // the answer passed maxAnswerBytes and was abandoned
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::kNotConfigured;
    long status = 0;
    std::string body;   // kAnswered: the whole answer
    std::string error;  // otherwise: what the transport or the body reported
};

// Certificates of HTTPS services are checked against the system's
// authorities, or against this file when it lies beside the module.
constexpr const char kPrivateCaFile[] = "orvane-ca.pem";

// Through a proxy the request travels in a tunnel (CONNECT), also for plain
// HTTP unless tunnelHttp is off: the proxy then answers only for itself, so
// a refusal of the proxy can never be taken for the service's answer, and it
// never sees nor changes the SOAP messages.
HttpResult PostSoap(const HttpRequest& request);

}  // namespace orvane_ws_receptor

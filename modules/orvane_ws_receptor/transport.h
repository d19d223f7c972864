// The module's one seam to the system: a SOAP call over HTTP or HTTPS,
// optionally through a proxy, with its body streamed from a BodySource; the
// module's own folder (for the private authority file and the settings
// file); the name a file goes by at the service; and making a stored file
// durable. transport_curl.cpp implements it with libcurl and POSIX; a
// Windows build puts its own transport file (WinHTTP) in its place.
#pragma once

#include <cstdint>
#include <cstdio>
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

// The folder that holds this module's file (an installation keeps its
// modules there), or the empty text when the system cannot tell.
std::string ModuleFolder();

// The file name the service is told, in UTF-8, for a path in the system's
// own encoding: the path's last component; on POSIX systems the name's
// bytes as they are when they are UTF-8 (read as Windows-1252 otherwise),
// on Windows converted from the ANSI code page.
std::string FileNameForService(const std::string& path);

// Flushes the file's buffers and has the system write it to the disk;
// false when either fails.
bool SyncFile(std::FILE* file);

}  // namespace orvane_ws_receptor

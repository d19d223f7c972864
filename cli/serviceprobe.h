// Whether the receptor service answers at an address: a GET of its service
// description (the address with "?wsdl"), the way the SOAP module would
// reach it (the same proxy, the same certificate authority file).
#pragma once

#include <string>

namespace orvane::cli {

struct ServiceTarget {
    std::string url;
    bool proxyActive = false;
    std::string proxyAddress;
    std::string proxyPort;
    std::string proxyUser;
    std::string proxyPassword;  // clear text, held only for the call
    std::string caFile;         // empty: the system's authorities
};

struct ServiceAnswer {
    bool answers = false;
    std::string detail;  // what happened, in plain words
};

ServiceAnswer ProbeService(const ServiceTarget& target);

}  // namespace orvane::cli

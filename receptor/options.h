// The command line of orvane-receptor.
#ifndef ORVANE_RECEPTOR_OPTIONS_H
#define ORVANE_RECEPTOR_OPTIONS_H

#include <cstddef>
#include <string>

#include "faultplan.h"

namespace receptor {

struct Options {
    bool help = false;
    int port = 18080;
    std::string users;
    std::string data = "receptor-data";
    std::string certificate;
    std::string key;
    FaultPlan fault;
    bool allowFaultHeader = false;
    size_t maxRequest = 16u << 20;
    size_t maxDocument = 32u << 20;
    int headerTimeoutMs = 10000;
    int bodyTimeoutMs = 30000;
    int idleTimeoutMs = 5000;
    size_t maxConnections = 512;
    int workers = 8;
};

// False with the reason in error for anything it cannot take.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

// What --help prints.
const char* HelpText();

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_OPTIONS_H

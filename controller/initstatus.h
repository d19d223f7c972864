// Status codes of an initialisation and the answers that requests give while
// one of the failure codes holds.
#pragma once

#include <cstdint>

namespace orvane {

enum InitStatus : int32_t {
    kStatusReady = 0,
    kStatusNoPath = -49,
    kStatusFilesMissing = -50,
    kStatusKeysMissing = -51,
    kStatusLoggingAltered = -52,
    // The installation was valid, but its preparation failed unexpectedly
    // (memory exhausted): the component does not work rather than work half.
    // A status of its own, apart from the -98 of a request, so that a host
    // can tell a refused start from a failure in the middle of a request.
    kStatusInternal = -53,
};

// The fixed message of a failure status, or nullptr for any other value.
const char* InitFailureMessage(int32_t status);

}  // namespace orvane

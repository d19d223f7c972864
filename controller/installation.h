// The installation contract (include/orvane_installation.h), and what only
// the controller knows of it.
#pragma once

#include "orvane_installation.h"

namespace orvane {

// The fixed key text given to every text encryption and decryption.
constexpr const char* kCryptoKey = "3c71a9e05b2d48f6c1e7093ab45d62f8";

}  // namespace orvane

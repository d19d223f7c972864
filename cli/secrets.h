// Where a secret (the user's password, the proxy password, a text to
// encrypt) comes from, never the command line: a file named with
// --password-file ("-" for standard input), an environment variable, a
// prompt that does not echo on a terminal, or else the first line of
// standard input.
#pragma once

#include <string>

namespace orvane::cli {

struct SecretSource {
    std::string file;                   // --password-file; empty when not given
    const char* environment = nullptr;  // the variable that may hold it, or none
    std::string prompt;                 // shown on a terminal
    std::string what;                   // "password", for messages
};

// The secret as given (UTF-8), without its line end. False, with `error`
// saying how to give it, when there is none or it cannot be read.
bool ReadSecret(const SecretSource& source, std::string* secret, std::string* error);

}  // namespace orvane::cli

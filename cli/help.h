// The texts of --help: the program's, and each command's.
#pragma once

#include <string>

namespace orvane::cli {

// The help of `command`, or of the program when it is empty; nullptr for a
// command that does not exist.
const char* HelpText(const std::string& command);

}  // namespace orvane::cli

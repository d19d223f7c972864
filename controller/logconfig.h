// Logging configured from the installation's log4cplus.properties, and the
// log files that file names.
#pragma once

#include <string_view>

#include "trackedmemory.h"

namespace orvane {

// Configures the default logging hierarchy from the installation's
// log4cplus.properties. The file itself is never changed: its values are
// adjusted in memory first, so that relative log file names land in the
// installation folder (whatever the host's working folder) and log lines end
// with CR LF on every platform.
void ConfigureLogging(std::string_view installationFolder);

// The file name under `key` of the installation's log4cplus.properties,
// resolved against the installation folder as ConfigureLogging resolves it;
// empty when the file or the key is missing.
String LogFileFromSettings(std::string_view installationFolder, std::string_view key);

}  // namespace orvane

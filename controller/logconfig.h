// Logging configured from the installation's log4cplus.properties, and the
// log files that file names.
#pragma once

#include <string>

namespace orvane {

// Configures the default logging hierarchy from the installation's
// log4cplus.properties. The file itself is never changed: its values are
// adjusted in memory first, so that relative log file names land in the
// installation folder (whatever the host's working folder) and log lines end
// with CR LF on every platform.
void ConfigureLogging(const std::string& installationFolder);

// The file name under `key` of the installation's log4cplus.properties,
// resolved against the installation folder as ConfigureLogging resolves it;
// empty when the file or the key is missing.
std::string LogFileFromSettings(const std::string& installationFolder, const std::string& key);

}  // namespace orvane

/*
 * Reads the installation's log4cplus.properties into memory, makes relative appender file names
 * absolute against the installation folder, and on platforms whose text mode does not write CR LF
 * adds a CR before each line end of the patterns. It then configures the default hierarchy.
 * LogFileFromSettings reads the same file through PropertiesFile and resolves names with the same
 * rule.
 */
#include "logconfig.h"

#include <log4cplus/configurator.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include "fileutil.h"
#include "installation.h"
#include "platform/platform.h"
#include "propertiesfile.h"

namespace orvane {

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

String Resolve(std::string_view folder, std::string_view file) {
    if (file.empty() || platform::IsAbsolutePath(file)) {
        // An empty name stays empty and an absolute one is kept as given; only relative names are
        // joined to the folder.
        return String(file);
    }
    return JoinPath(folder, file);
}

// log4cplus keeps its properties in its own strings: the controller's texts
// are copied into them, and theirs read as views, so that no block passes
// between log4cplus's allocator and the controller's.
log4cplus::tstring ForLog4cplus(std::string_view text) {
    return log4cplus::tstring(text.data(), text.size());
}

}  // namespace

void ConfigureLogging(std::string_view installationFolder) {
    log4cplus::helpers::Properties properties(
        ForLog4cplus(JoinPath(installationFolder, kLoggingProperties)));
    for (const log4cplus::tstring& name : properties.propertyNames()) {
        const std::string_view key(name);
        const std::string_view value(properties.getProperty(name));
        // rfind with position 0 only matches at the start, so this is a prefix test combined with
        // a suffix test.
        if (key.rfind("log4cplus.appender.", 0) == 0 && EndsWith(key, ".File")) {
            properties.setProperty(name, ForLog4cplus(Resolve(installationFolder, value)));
        } else if (!platform::kTextModeWritesCrLf && EndsWith(key, ".ConversionPattern")) {
            String pattern;
            for (size_t i = 0; i < value.size(); ++i) {
                // Inserts '\r' before each %n, so %m%n becomes %m\r%n and each line ends with CR
                // LF.
                if (value.compare(i, 2, "%n") == 0) {
                    pattern += '\r';
                }
                pattern += value[i];
            }
            properties.setProperty(name, ForLog4cplus(pattern));
        }
    }
    log4cplus::PropertyConfigurator configurator(properties,
                                                 log4cplus::Logger::getDefaultHierarchy());
    configurator.configure();
}

String LogFileFromSettings(std::string_view installationFolder, std::string_view key) {
    PropertiesFile settings;
    settings.Load(JoinPath(installationFolder, kLoggingProperties));
    String file;
    // A missing file or key leaves file empty, which Resolve returns unchanged.
    settings.GetValue(key, file);
    return Resolve(installationFolder, file);
}

}  // namespace orvane

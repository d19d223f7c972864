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

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Resolve(const std::string& folder, const std::string& file) {
    if (file.empty() || platform::IsAbsolutePath(file)) {
        return file;
    }
    return JoinPath(folder, file);
}

}  // namespace

void ConfigureLogging(const std::string& installationFolder) {
    const std::string settings = JoinPath(installationFolder, kLoggingProperties);
    log4cplus::helpers::Properties properties(settings);
    for (const std::string& key : properties.propertyNames()) {
        std::string value = properties.getProperty(key);
        if (key.rfind("log4cplus.appender.", 0) == 0 && EndsWith(key, ".File")) {
            properties.setProperty(key, Resolve(installationFolder, value));
        } else if (!platform::kTextModeWritesCrLf && EndsWith(key, ".ConversionPattern")) {
            std::string pattern;
            for (size_t i = 0; i < value.size(); ++i) {
                if (value.compare(i, 2, "%n") == 0) {
                    pattern += '\r';
                }
                pattern += value[i];
            }
            properties.setProperty(key, pattern);
        }
    }
    log4cplus::PropertyConfigurator configurator(properties,
                                                 log4cplus::Logger::getDefaultHierarchy());
    configurator.configure();
}

std::string LogFileFromSettings(const std::string& installationFolder, const std::string& key) {
    PropertiesFile settings;
    settings.Load(JoinPath(installationFolder, kLoggingProperties));
    std::string file;
    settings.GetValue(key, file);
    return Resolve(installationFolder, file);
}

}  // namespace orvane

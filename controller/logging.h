// The controller's one way of writing a record: INFO only, composed only when
// INFO is enabled, emitted with the source file and line.
#pragma once

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <sstream>

namespace orvane {

// Name of the one logger of the controller.
constexpr const char* kLoggerName = "orvane_controller";

inline log4cplus::Logger ControllerLogger() {
    return log4cplus::Logger::getInstance(kLoggerName);
}

}  // namespace orvane

#define ORVANE_LOG_INFO(logger, parts)                                                   \
    do {                                                                                 \
        if ((logger).isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {                          \
            std::ostringstream orvaneRecord_;                                            \
            orvaneRecord_ << parts;                                                      \
            (logger).forcedLog(log4cplus::INFO_LOG_LEVEL, orvaneRecord_.str(), __FILE__, \
                               __LINE__);                                                \
        }                                                                                \
    } while (0)

// The controller's one way of writing a record: INFO only, composed only when
// INFO is enabled, emitted with the source file and line.
#pragma once

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace orvane {

// Name of the one logger of the controller.
constexpr const char* kLoggerName = "orvane_controller";

inline log4cplus::Logger ControllerLogger() {
    return log4cplus::Logger::getInstance(kLoggerName);
}

// A record is one line: line breaks and other control characters in the
// values it shows (a query, a message of the service) are written as escapes,
// so that no value can start a record of its own.
inline std::string OneLine(std::string text) {
    size_t at = 0;
    while (at < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c != 0x7F) {
            ++at;
            continue;
        }
        char escape[5];
        if (c == '\n' || c == '\r' || c == '\t') {
            std::snprintf(escape, sizeof(escape), "\\%c", c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
        } else {
            std::snprintf(escape, sizeof(escape), "\\x%02X", c);
        }
        text.replace(at, 1, escape);
        at += std::char_traits<char>::length(escape);
    }
    return text;
}

}  // namespace orvane

#define ORVANE_LOG_INFO(logger, parts)                                                          \
    do {                                                                                        \
        if ((logger).isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {                                 \
            std::ostringstream orvaneRecord_;                                                   \
            orvaneRecord_ << parts;                                                             \
            (logger).forcedLog(log4cplus::INFO_LOG_LEVEL, orvane::OneLine(orvaneRecord_.str()), \
                               __FILE__, __LINE__);                                             \
        }                                                                                       \
    } while (0)

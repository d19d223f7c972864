// The controller's one way of writing a record: INFO only, composed only when
// INFO is enabled, emitted with the source file and line.
//
// The record is composed in a tracked buffer and handed to log4cplus as a C
// string (log4cplus::detail::macro_forced_log, the function behind
// log4cplus's own logging macros), from which log4cplus builds its own
// string: no string passes between log4cplus's allocator and the
// controller's.
#pragma once

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <log4cplus/loglevel.h>

#include <cstdio>
#include <string_view>

#include "trackedmemory.h"

namespace orvane {

// Name of the one logger of the controller.
constexpr const char* kLoggerName = "orvane_controller";

inline log4cplus::Logger ControllerLogger() {
    return log4cplus::Logger::getInstance(kLoggerName);
}

// A record is one line: line breaks and other control characters in the
// values it shows (a query, a message of the service) are written as escapes,
// so that no value can start a record of its own (nor end its C string).
inline String OneLine(String text) {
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

#define ORVANE_LOG_INFO(logger, parts)                                                        \
    do {                                                                                      \
        if ((logger).isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {                               \
            orvane::OStringStream orvaneRecord_;                                              \
            orvaneRecord_ << parts;                                                           \
            log4cplus::detail::macro_forced_log((logger), log4cplus::INFO_LOG_LEVEL,          \
                                                orvane::OneLine(orvaneRecord_.str()).c_str(), \
                                                __FILE__, __LINE__, __func__);                \
        }                                                                                     \
    } while (0)

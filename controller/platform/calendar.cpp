/*
 * Converts a std::tm into CalendarTime and strips line ends from ctime-style text.
 */
#include "calendar.h"

namespace orvane {
namespace platform {

bool ToCalendar(const std::tm& tm, CalendarTime* out) {
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 becomes month 1.
    out->year = tm.tm_year + 1900;
    out->month = tm.tm_mon + 1;
    out->day = tm.tm_mday;
    out->hour = tm.tm_hour;
    out->minute = tm.tm_min;
    out->second = tm.tm_sec;
    out->weekday = tm.tm_wday;
    return true;
}

String CtimeWithoutLineEnd(const char* text) {
    String out(text);
    // Removes every trailing CR or LF, not just one.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

}  // namespace platform
}  // namespace orvane

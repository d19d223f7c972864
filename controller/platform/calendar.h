// The parts of the C library's broken-down time and textual time that every
// platform file turns into the platform layer's own forms.
#pragma once

#include <ctime>

#include "platform.h"

namespace orvane {
namespace platform {

bool ToCalendar(const std::tm& tm, CalendarTime* out);
// The ctime text without its line end.
String CtimeWithoutLineEnd(const char* text);

}  // namespace platform
}  // namespace orvane

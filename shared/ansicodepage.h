// The ANSI code page of the process: the code page of the byte strings that
// the controller takes and gives. On Windows it is the system's ("A"
// functions use it; Windows-1252 on Western systems), elsewhere always
// Windows-1252. The controller's platform layer and the automation server
// convert through these, so that both see the same bytes. Pure functions;
// safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace orvane::shared {

std::u16string AnsiToUtf16(std::string_view text);
// Characters the code page lacks become its default character ('?').
std::string Utf16ToAnsi(std::u16string_view text);

}  // namespace orvane::shared

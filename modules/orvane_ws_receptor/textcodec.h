// The records carry Windows-1252 bytes; SOAP messages carry UTF-8.
#pragma once

#include <string>

namespace wsreceptor {

std::string AnsiToUtf8(const std::string& text);
// Characters without a Windows-1252 byte become '?'; malformed UTF-8 too.
std::string Utf8ToAnsi(const std::string& text);

}  // namespace wsreceptor

// The two encodings the host stands between: what the user types and reads
// (UTF-8, the terminal's) and what the component speaks (Windows-1252 for
// texts). Paths are neither: they stay in the platform's own bytes.
#pragma once

#include <string>

namespace orvane::cli {

// A text the user gave, converted for the component. False, with `error`
// naming `what`, when it is not UTF-8 or holds a character that
// Windows-1252 has no byte for.
bool ToComponentText(const std::string& typed, const std::string& what, std::string* text,
                     std::string* error);

// A text of the component (message, cipher text, clear text) for the
// terminal and for JSON.
std::string ToTerminalText(const std::string& componentText);

// An XML document of the component for the terminal and for JSON: in UTF-8,
// with an encoding in its declaration rewritten to say so.
std::string XmlToTerminal(const std::string& componentXml);

// A path for JSON, which must be UTF-8: unchanged when it is, otherwise
// each byte that is not part of a UTF-8 character becomes U+FFFD.
std::string PathForJson(const std::string& path);

}  // namespace orvane::cli

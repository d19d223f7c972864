// File names made from texts that came from outside the component (a
// transaction number, an acknowledgement identity, a file name given by the
// service). Single-byte texts (Windows-1252). Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::shared {

// At most `limit` bytes of `text`, with every control character and every
// character that a Windows file name cannot hold (\ / : * ? " < > |) made
// "_", and "." or ".." made underscores: the part can never lead out of the
// folder it is joined to.
std::string SafeNamePart(std::string_view text, size_t limit);

// The last component of a path written with either separator.
std::string_view LastPathComponent(std::string_view path);

}  // namespace orvane::shared

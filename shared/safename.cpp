/*
 * Turns texts from outside into file-name parts, and splits off the last component of a path.
 */
#include "safename.h"

#include <cstring>

namespace orvane::shared {

std::string SafeNamePart(std::string_view text, size_t limit) {
    std::string part(text.substr(0, limit));
    for (char& c : part) {
        unsigned char byte = static_cast<unsigned char>(c);
        // strchr also matches the terminating NUL, but a NUL byte is already caught by the
        // control-character test.
        if (byte < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
            c = '_';
        }
    }
    // Only the exact names are replaced, keeping their length: '..' becomes '__', while '...'
    // stays as it is.
    if (part == "." || part == "..") {
        part.assign(part.size(), '_');
    }
    return part;
}

std::string_view LastPathComponent(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace orvane::shared

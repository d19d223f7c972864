/*
 * Cuts a text at each occurrence of the separator and appends the pieces, dropping empty ones
 * unless keepEmpty asks for them.
 */
#include "split.h"

namespace orvane {

size_t Split(std::string_view text, std::string_view separator, Vector<String>& pieces,
             bool keepEmpty) {
    size_t start = 0;
    if (!separator.empty()) {
        for (size_t found; (found = text.find(separator, start)) != std::string_view::npos;
             start = found + separator.size()) {
            if (found > start || keepEmpty) {
                pieces.emplace_back(text.substr(start, found - start));
            }
        }
    }
    // Takes the tail after the last separator: with ",", "a,b," gives "a" and "b", plus an empty
    // third piece only with keepEmpty.
    if (start < text.size() || keepEmpty) {
        pieces.emplace_back(text.substr(start));
    }
    return pieces.size();
}

}  // namespace orvane

#include "split.h"

namespace orvane {

size_t Split(const std::string& text, const std::string& separator,
             std::vector<std::string>& pieces, bool keepEmpty) {
    size_t start = 0;
    if (!separator.empty()) {
        for (size_t found; (found = text.find(separator, start)) != std::string::npos;
             start = found + separator.size()) {
            if (found > start || keepEmpty) {
                pieces.push_back(text.substr(start, found - start));
            }
        }
    }
    if (start < text.size() || keepEmpty) {
        pieces.push_back(text.substr(start));
    }
    return pieces.size();
}

}  // namespace orvane

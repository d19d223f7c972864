// Cutting a text into the pieces between separators (the adapter list).
#pragma once

#include <string>
#include <vector>

namespace orvane {

// Appends the pieces of `text` between occurrences of `separator` (non-empty)
// to `pieces`; empty pieces only when `keepEmpty`. n separators give n + 1
// pieces with keepEmpty. Returns the size of `pieces` afterwards.
size_t Split(const std::string& text, const std::string& separator,
             std::vector<std::string>& pieces, bool keepEmpty);

}  // namespace orvane

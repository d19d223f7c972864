// Cutting a text into the pieces between separators (the adapter list).
#pragma once

#include <string_view>

#include "trackedmemory.h"

namespace orvane {

// Appends the pieces of `text` between occurrences of `separator` (non-empty)
// to `pieces`; empty pieces only when `keepEmpty`. n separators give n + 1
// pieces with keepEmpty. Returns the size of `pieces` afterwards.
size_t Split(std::string_view text, std::string_view separator, Vector<String>& pieces,
             bool keepEmpty);

}  // namespace orvane

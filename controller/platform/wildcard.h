// Name matching of the Windows directory search: '*' fits any run of
// characters, '?' fits one character; nothing else is special.
#pragma once

#include <string_view>

namespace orvane {
namespace platform {

bool HasWildcards(std::string_view name);
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace platform
}  // namespace orvane

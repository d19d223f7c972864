#include "buffercopy.h"

#include <cstdlib>

namespace orvane {
namespace platform {

int64_t CopyThroughBuffer(FileHandle source, FileHandle target) {
    // Taken straight from the C heap: a large, short-lived buffer.
    const size_t kBlock = size_t{1} << 20;
    char* buffer = static_cast<char*>(std::malloc(kBlock));
    if (buffer == nullptr) {
        return -1;
    }
    int64_t total = 0;
    for (;;) {
        int64_t n = ReadFile(source, buffer, kBlock);
        if (n == 0) {
            break;
        }
        if (n < 0 || !WriteFile(target, buffer, static_cast<size_t>(n))) {
            total = -1;
            break;
        }
        total += n;
    }
    std::free(buffer);
    return total;
}

}  // namespace platform
}  // namespace orvane

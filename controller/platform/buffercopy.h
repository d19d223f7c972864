// The portable copy loop behind CopyFileData, for systems (or file pairs)
// without a kernel copy.
#pragma once

#include <cstdint>

#include "platform.h"

namespace orvane {
namespace platform {

// Copies from the current position of `source` to its end through a 1 MiB
// buffer; returns the bytes copied, or -1 on error.
int64_t CopyThroughBuffer(FileHandle source, FileHandle target);

}  // namespace platform
}  // namespace orvane

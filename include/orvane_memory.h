// The controller's tracked memory: the allocator of every string and
// container that the controller owns. Its blocks come from the heap memory
// tracker inside the controller library and go back to it, whichever module
// the code that grows or destroys the string was compiled into; so a block
// never passes from one allocator to another. A host needs this header only
// because Transaction holds such strings; it never allocates through them
// (Transaction's constructors, destructor and assignment run inside the
// controller).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <cstddef>
#include <string>

#include "orvane_api.h"

extern "C" {
// A zero-filled block of `size` bytes from the tracker. Never null: when the
// heap is exhausted (or the size cannot be counted) the tracker stops the
// process with "Out of heap memory.".
ORVANE_API void* OrvaneTrackedAllocate(size_t size);
// Gives back a block of OrvaneTrackedAllocate; null is ignored. A damaged
// guard stops the process with "Memory trashed at <address>".
ORVANE_API void OrvaneTrackedRelease(void* address) noexcept;
}

namespace orvane {

template <typename T>
class TrackedAllocator {
  public:
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t),
                  "tracked blocks have the alignment of the C heap");

    TrackedAllocator() noexcept = default;
    template <typename U>
    TrackedAllocator(const TrackedAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        // A count whose bytes overflow asks for the impossible: the tracker
        // stops with "Out of heap memory.".
        const std::size_t bytes = count > SIZE_MAX / sizeof(T) ? SIZE_MAX : count * sizeof(T);
        return static_cast<T*>(OrvaneTrackedAllocate(bytes));
    }
    void deallocate(T* address, std::size_t) noexcept { OrvaneTrackedRelease(address); }
};

template <typename T, typename U>
bool operator==(const TrackedAllocator<T>&, const TrackedAllocator<U>&) noexcept {
    return true;
}
template <typename T, typename U>
bool operator!=(const TrackedAllocator<T>&, const TrackedAllocator<U>&) noexcept {
    return false;
}

// The controller's string: std::string's layout, the tracker's blocks.
using String = std::basic_string<char, std::char_traits<char>, TrackedAllocator<char>>;

}  // namespace orvane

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
#include <new>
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

// Base of the controller's classes whose objects may be made with new: they
// live in tracked blocks, wherever the new is written. For Transaction this
// is what makes `delete` safe across the library's boundary: its deleting
// destructor runs inside the controller, whose global operators on Windows
// are not the host's, and it releases the object with these operators.
class TrackedObject {
  public:
    static void* operator new(std::size_t size) { return OrvaneTrackedAllocate(size); }
    static void* operator new[](std::size_t size) { return OrvaneTrackedAllocate(size); }
    // The tracker never answers null: it stops the process instead.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
        return OrvaneTrackedAllocate(size);
    }
    static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
        return OrvaneTrackedAllocate(size);
    }
    // Placement into storage that the caller owns stays possible.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* address) noexcept { OrvaneTrackedRelease(address); }
    static void operator delete[](void* address) noexcept { OrvaneTrackedRelease(address); }
    static void operator delete(void* address, const std::nothrow_t&) noexcept {
        OrvaneTrackedRelease(address);
    }
    static void operator delete[](void* address, const std::nothrow_t&) noexcept {
        OrvaneTrackedRelease(address);
    }
    static void operator delete(void*, void*) noexcept {}

  protected:
    TrackedObject() = default;
    ~TrackedObject() = default;
};

// The controller's string: std::string's layout, the tracker's blocks.
using String = std::basic_string<char, std::char_traits<char>, TrackedAllocator<char>>;

}  // namespace orvane

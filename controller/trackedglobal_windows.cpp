// The global allocation and release operators of the controller library on
// Windows, every form the compiler and the standard library call. The
// library links its C and C++ run-times and log4cplus statically, so these
// serve every allocation made inside it (its own code, the standard
// library's, log4cplus's) and no other: a Windows library's operators are
// its own, the host's and the other libraries' keep theirs.
//
// The tracker never answers null (it stops the process with "Out of heap
// memory."), so the nothrow forms behave as the others. Deleting a null
// pointer does nothing.
#include <cstddef>
#include <new>

#include "trackedmemory.h"

using orvane::TrackedAllocateAligned;
using orvane::TrackedReleaseAligned;

void* operator new(std::size_t size) {
    return OrvaneTrackedAllocate(size);
}
void* operator new[](std::size_t size) {
    return OrvaneTrackedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return OrvaneTrackedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return OrvaneTrackedAllocate(size);
}

void operator delete(void* address) noexcept {
    OrvaneTrackedRelease(address);
}
void operator delete[](void* address) noexcept {
    OrvaneTrackedRelease(address);
}
void operator delete(void* address, const std::nothrow_t&) noexcept {
    OrvaneTrackedRelease(address);
}
void operator delete[](void* address, const std::nothrow_t&) noexcept {
    OrvaneTrackedRelease(address);
}
void operator delete(void* address, std::size_t) noexcept {
    OrvaneTrackedRelease(address);
}
void operator delete[](void* address, std::size_t) noexcept {
    OrvaneTrackedRelease(address);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return TrackedAllocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return TrackedAllocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TrackedAllocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TrackedAllocateAligned(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* address, std::align_val_t) noexcept {
    TrackedReleaseAligned(address);
}
void operator delete[](void* address, std::align_val_t) noexcept {
    TrackedReleaseAligned(address);
}
void operator delete(void* address, std::size_t, std::align_val_t) noexcept {
    TrackedReleaseAligned(address);
}
void operator delete[](void* address, std::size_t, std::align_val_t) noexcept {
    TrackedReleaseAligned(address);
}
void operator delete(void* address, std::align_val_t, const std::nothrow_t&) noexcept {
    TrackedReleaseAligned(address);
}
void operator delete[](void* address, std::align_val_t, const std::nothrow_t&) noexcept {
    TrackedReleaseAligned(address);
}

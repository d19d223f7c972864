// The tracker's entry points for the allocator, the class-level operators
// and (on Windows) the global operators, with the rules at the edges of the
// tracker's life.
#include "trackedmemory.h"

#include <cstdint>
#include <cstdlib>

#include "heapmemtracker.h"

using orvane::HeapMemTracker;

#ifdef ORVANE_UNTRACKED_HEAP

// Built without the tracker (for the benchmarks that measure its cost): the
// plain operators in its place.
extern "C" void* OrvaneTrackedAllocate(size_t size) {
    return ::operator new(size);
}

extern "C" void OrvaneTrackedRelease(void* address) noexcept {
    ::operator delete(address);
}

#else

namespace {

// Made before every other static object of the library (101 is the first
// priority open to programs), so that the tracker, made on first use, ends
// after all of them: no static object of the library can release a block
// once the tracker has released everything at unload.
struct TrackerFirst {
    TrackerFirst() { HeapMemTracker::Instance(); }
};
__attribute__((init_priority(101))) TrackerFirst g_trackerFirst;

}  // namespace

extern "C" void* OrvaneTrackedAllocate(size_t size) {
    if (HeapMemTracker::Ended()) {
        // Past the tracker's end, while the process exits: plain zeroed
        // bytes from the C heap, never given back (see OrvaneTrackedRelease).
        void* block = std::calloc(1, size == 0 ? 1 : size);
        if (block == nullptr) {
            HeapMemTracker::Stop("Out of heap memory.");
        }
        return block;
    }
    return HeapMemTracker::Instance().Allocate(size);
}

extern "C" void OrvaneTrackedRelease(void* address) noexcept {
    // Releasing null does nothing, as delete of a null pointer does. Once
    // the tracker has ended, every block it held is released already, and
    // one taken after its end cannot be told from those: the process is
    // ending, and the release is left to it.
    if (address == nullptr || HeapMemTracker::Ended()) {
        return;
    }
    HeapMemTracker::Instance().Free(address);
}

#endif

namespace orvane {

void* TrackedAllocateAligned(std::size_t size, std::size_t alignment) {
    if (alignment < sizeof(void*)) {
        alignment = sizeof(void*);
    }
    // Room for the alignment and, just before the aligned address, the
    // address of the block itself.
    const std::size_t extra = alignment + sizeof(void*);
    const std::size_t request = size > SIZE_MAX - extra ? SIZE_MAX : size + extra;
    char* block = static_cast<char*>(OrvaneTrackedAllocate(request));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t at =
        (start + sizeof(void*) + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    char* aligned = block + (at - start);
    reinterpret_cast<void**>(aligned)[-1] = block;
    return aligned;
}

void TrackedReleaseAligned(void* address) noexcept {
    if (address != nullptr) {
        OrvaneTrackedRelease(static_cast<void**>(address)[-1]);
    }
}

}  // namespace orvane

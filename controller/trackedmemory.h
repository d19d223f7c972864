// The controller's tracked strings and containers, and the class-level
// operators of its objects that may be made with new.
//
// How allocations reach the heap memory tracker:
// - Strings and containers of the controller use TrackedAllocator
//   (include/orvane_memory.h): the allocator is part of their type, so every
//   block of theirs is allocated and released by the tracker, wherever the
//   code that handles them was compiled (inlined into the controller, or
//   instantiated in a program that uses the controller's classes).
// - Controller classes that may be made with new derive from TrackedObject
//   (include/orvane_memory.h), Transaction among them.
// - On Windows the controller library links its run-times statically, and
//   the global allocation operators inside it (trackedglobal_windows.cpp)
//   send every other allocation of the library to the tracker as well: the
//   standard library's, log4cplus's. A Windows library's operators are its
//   own. On Linux there are no global operators: one defined in a shared
//   library would become the operator of the whole process.
// - Texts that another library's interface demands in its own type
//   (log4cplus's std::string) are converted at the boundary; no block passes
//   from one allocator to the other.
// - The large copy and read buffers come straight from the C heap
//   (std::malloc), untracked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "orvane_memory.h"

namespace orvane {

template <typename T>
using Vector = std::vector<T, TrackedAllocator<T>>;
// Ordered by std::less<>, so that a String key can be found by a string_view.
template <typename K, typename V>
using Map = std::map<K, V, std::less<>, TrackedAllocator<std::pair<const K, V>>>;
using U16String =
    std::basic_string<char16_t, std::char_traits<char16_t>, TrackedAllocator<char16_t>>;
using OStringStream =
    std::basic_ostringstream<char, std::char_traits<char>, TrackedAllocator<char>>;

// The decimal text of a number, as std::to_string writes it.
inline String Decimal(long long value) {
    char text[24];
    const int length = std::snprintf(text, sizeof(text), "%lld", value);
    return String(text, static_cast<size_t>(length));
}

// The large copy and read buffers, straight from the C heap and untracked:
// null when the heap has none.
struct CHeapRelease {
    void operator()(void* block) const noexcept { std::free(block); }
};
template <typename T>
using CHeapBuffer = std::unique_ptr<T[], CHeapRelease>;
template <typename T>
CHeapBuffer<T> TakeFromCHeap(std::size_t count) {
    return CHeapBuffer<T>(static_cast<T*>(std::malloc(count * sizeof(T))));
}

// A block of `size` bytes whose address is a multiple of `alignment` (a
// power of two), for the aligned forms of the allocation operators; it is
// given back with TrackedReleaseAligned.
void* TrackedAllocateAligned(std::size_t size, std::size_t alignment);
void TrackedReleaseAligned(void* address) noexcept;

}  // namespace orvane

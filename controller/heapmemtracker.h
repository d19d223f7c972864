// The heap memory tracker: every dynamic block of the controller lives in
// one doubly linked list, guarded by a magic word at both ends, zero-filled
// when it is handed out and when it is given back, and counted in the
// allocated total. Damage or misuse stops the process with a message on
// standard output (then two line ends, exit code 1): a corrupted heap must
// not go on writing files that people rely on.
//
// Block layout: a 32-byte header, the caller's bytes, slack, and a 4-byte
// trailer at the very end; the caller gets the address 32 bytes in. A
// request of n bytes takes (n + 67) rounded down to a multiple of 32. On
// 32-bit systems the header holds, in order, magic, owner, name hash, flags,
// size and the two links (28 bytes); on 64-bit systems the two 8-byte links
// leave no room for the flags word, which is always 0 (the controller never
// names a block), so it is left out and the block layout stays the same.
//
// One tracker exists in the process (Instance). Allocate and Free are
// serialised by a lock of their own, so two threads can never corrupt the
// list, even though the controller is meant to be driven by one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orvane {

class HeapMemTracker {
  public:
    static constexpr uint32_t kMagic = 0x87546320u;
    static constexpr size_t kHeaderSize = 32;
    static constexpr size_t kTrailerSize = 4;

    struct BlockHeader {
        uint32_t magic;
#if UINTPTR_MAX <= 0xFFFFFFFFu
        uint32_t owner;
        uint32_t nameHash;
        uint32_t flags;
        uint32_t size;
        BlockHeader* older;
        BlockHeader* newer;
#else
        uint32_t size;
        BlockHeader* older;
        BlockHeader* newer;
        uint32_t owner;
        uint32_t nameHash;
#endif
    };
    static_assert(sizeof(BlockHeader) <= kHeaderSize, "the header fits its 32 bytes");

    HeapMemTracker();
    ~HeapMemTracker();
    HeapMemTracker(const HeapMemTracker&) = delete;
    HeapMemTracker& operator=(const HeapMemTracker&) = delete;

    // The one tracker, made on first use; it ends with the library, after
    // every other static object of it (see trackedmemory.cpp).
    static HeapMemTracker& Instance();
    // True once the tracker has ended: it released every block that was
    // still live, and Instance may no longer be called.
    static bool Ended();

    // The bytes of the block that serves a request of `size` bytes; 0 when
    // the rounding would not fit 32 bits.
    static uint32_t BlockSize(size_t size);

    // A zero-filled run of `size` bytes, tracked. Stops the process with
    // "Out of heap memory." when the heap has none (or the request cannot
    // be counted).
    void* Allocate(size_t size);
    // Gives back what Allocate handed out. Stops the process with "Cannot
    // free Null pointer." for a null address and "Memory trashed at %p"
    // when a guard was overwritten.
    void Free(void* address);
    // Releases every live block, newest first.
    void FreeAll();

    int64_t Allocated() const {
        return allocated_;
    }
    const BlockHeader* Oldest() const {
        return oldest_;
    }
    const BlockHeader* Newest() const {
        return newest_;
    }

    // Prints "<message>\n\n" on standard output and ends the process with
    // exit code 1.
    [[noreturn]] static void Stop(const char* message);

  private:
    void Lock() {
        while (busy_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void Unlock() {
        busy_.clear(std::memory_order_release);
    }

    int64_t allocated_ = 0;
    BlockHeader* oldest_ = nullptr;
    BlockHeader* newest_ = nullptr;
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
};

}  // namespace orvane

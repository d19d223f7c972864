#include "heapmemtracker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

// The single tracker, while it exists.
HeapMemTracker* g_instance = nullptr;
// Set when the single tracker has ended. A plain flag, so that it can still
// be read after every destructor of the library has run.
bool g_ended = false;

uint32_t TrailerOf(const HeapMemTracker::BlockHeader* header) {
    uint32_t trailer;
    std::memcpy(&trailer,
                reinterpret_cast<const char*>(header) + header->size - HeapMemTracker::kTrailerSize,
                sizeof(trailer));
    return trailer;
}

}  // namespace

HeapMemTracker::HeapMemTracker() {
    if (g_instance != nullptr) {
        Stop("Cannot have more than one heapmemtracker class.");
    }
    g_instance = this;
}

HeapMemTracker::~HeapMemTracker() {
    // The controller is being unloaded: what is still live goes now.
    FreeAll();
    g_instance = nullptr;
    g_ended = true;
}

HeapMemTracker& HeapMemTracker::Instance() {
    static HeapMemTracker tracker;
    return tracker;
}

bool HeapMemTracker::Ended() {
    return g_ended;
}

uint32_t HeapMemTracker::BlockSize(size_t size) {
    const uint64_t kLimit = 0xFFFFFFFFu;
    if (size > kLimit - (kHeaderSize + kTrailerSize + 31)) {
        return 0;
    }
    return static_cast<uint32_t>((size + kHeaderSize + kTrailerSize + 31) / 32 * 32);
}

void HeapMemTracker::Stop(const char* message) {
    std::fputs(message, stdout);
    std::fputs("\n\n", stdout);
    std::fflush(stdout);
    // No clean-up on the way out: it would walk a heap known to be damaged
    // (and an exit from within a clean-up is undefined).
    std::_Exit(1);
}

void* HeapMemTracker::Allocate(size_t size) {
    const uint32_t blockSize = BlockSize(size);
    char* block = blockSize == 0 ? nullptr : static_cast<char*>(std::malloc(blockSize));
    if (block == nullptr) {
        Stop("Out of heap memory.");
    }
    // The header first, then zeros over the rest: the same bytes as a fill
    // of the whole block, but a fill that the compiler does not fold into
    // calloc, which glibc serves without its per-thread cache.
    BlockHeader* header = reinterpret_cast<BlockHeader*>(block);
    *header = BlockHeader();
    header->magic = kMagic;
    header->size = blockSize;
    std::memset(block + sizeof(BlockHeader), 0, blockSize - sizeof(BlockHeader));
    const uint32_t trailer = kMagic;
    std::memcpy(block + blockSize - kTrailerSize, &trailer, sizeof(trailer));

    Lock();
    header->older = newest_;
    if (newest_ != nullptr) {
        newest_->newer = header;
    } else {
        oldest_ = header;
    }
    newest_ = header;
    allocated_ += blockSize;
    Unlock();
    return block + kHeaderSize;
}

void HeapMemTracker::Free(void* address) {
    if (address == nullptr) {
        Stop("Cannot free Null pointer.");
    }
    BlockHeader* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(address) - kHeaderSize);
    if (header->magic != kMagic || TrailerOf(header) != kMagic) {
        char message[64];
        std::snprintf(message, sizeof(message), "Memory trashed at %p", address);
        Stop(message);
    }
    Lock();
    allocated_ -= header->size;
    if (header->older != nullptr) {
        header->older->newer = header->newer;
    } else {
        oldest_ = header->newer;
    }
    if (header->newer != nullptr) {
        header->newer->older = header->older;
    } else {
        newest_ = header->older;
    }
    Unlock();
    std::memset(header, 0, header->size);
    std::free(header);
}

void HeapMemTracker::FreeAll() {
    while (newest_ != nullptr) {
        Free(reinterpret_cast<char*>(newest_) + kHeaderSize);
    }
}

}  // namespace orvane

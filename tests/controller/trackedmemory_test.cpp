// How the controller's allocations reach the heap memory tracker: its
// strings, containers and objects, the aligned forms, the edges of the
// tracker's life, and the lock that keeps the list whole under two threads.
#include "trackedmemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "fileutil.h"
#include "heapmemtracker.h"
#include "orvane_api.h"
#include "propertiesfile.h"
#include "stopcheck.h"

namespace {

using orvane::HeapMemTracker;
using orvane_test::PrintBlock;
using orvane_test::Printed;
using orvane_test::StandardOutputToError;

const HeapMemTracker::BlockHeader* HeaderOf(const void* p) {
    return reinterpret_cast<const HeapMemTracker::BlockHeader*>(static_cast<const char*>(p) - 32);
}

int64_t BlockOf(size_t bytes) {
    return HeapMemTracker::BlockSize(bytes);
}

TEST(TrackedMemory, ControllerStringsAndContainersLiveInTrackedBlocks) {
    const int64_t before = OrvaneHeapAllocated();
    {
        orvane::String text(100, 'x');
        // The string's bytes are the tracker's newest block.
        EXPECT_EQ(HeapMemTracker::Instance().Newest(), HeaderOf(text.data()));
        EXPECT_EQ(HeaderOf(text.data())->magic, HeapMemTracker::kMagic);
        EXPECT_EQ(OrvaneHeapAllocated(), before + BlockOf(text.capacity() + 1));

        orvane::Vector<int> numbers(1000, 7);
        EXPECT_EQ(HeapMemTracker::Instance().Newest(), HeaderOf(numbers.data()));
        EXPECT_EQ(OrvaneHeapAllocated(),
                  before + BlockOf(text.capacity() + 1) + BlockOf(1000 * sizeof(int)));
    }
    EXPECT_EQ(OrvaneHeapAllocated(), before);

    {
        orvane::Map<orvane::String, orvane::String> pairs;
        pairs.emplace("configuration.pathAttachIn", "a value longer than a short string");
        EXPECT_GT(OrvaneHeapAllocated(), before);
        // A key is found by a view, without a string made for the lookup.
        const int64_t withPair = OrvaneHeapAllocated();
        EXPECT_NE(pairs.find(std::string_view("configuration.pathAttachIn")), pairs.end());
        EXPECT_EQ(OrvaneHeapAllocated(), withPair);
    }
    EXPECT_EQ(OrvaneHeapAllocated(), before);
}

TEST(TrackedMemory, ControllerObjectsMadeWithNewAreTracked) {
    const int64_t before = OrvaneHeapAllocated();
    orvane::PropertiesFile* settings = new orvane::PropertiesFile;
    EXPECT_EQ(HeapMemTracker::Instance().Newest(), HeaderOf(settings));
    EXPECT_EQ(OrvaneHeapAllocated(), before + BlockOf(sizeof(orvane::PropertiesFile)));
    settings->SetValue("key", "a value longer than a short string");
    delete settings;
    EXPECT_EQ(OrvaneHeapAllocated(), before);

    orvane::FileOps* several = new orvane::FileOps[3];
    EXPECT_GT(OrvaneHeapAllocated(), before);
    delete[] several;
    EXPECT_EQ(OrvaneHeapAllocated(), before);
}

TEST(TrackedMemory, AlignedBlocks) {
    const int64_t before = OrvaneHeapAllocated();
    for (size_t alignment : {size_t{32}, size_t{64}, size_t{4096}}) {
        char* p = static_cast<char*>(orvane::TrackedAllocateAligned(100, alignment));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        EXPECT_GT(OrvaneHeapAllocated(), before);
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(p[i], 0) << i;
        }
        orvane::TrackedReleaseAligned(p);
        EXPECT_EQ(OrvaneHeapAllocated(), before) << alignment;
    }
}

#ifdef _WIN32
// On Windows the library's global operators send every allocation made
// inside it to the tracker; a test program linked with the library's static
// twin holds them too.
struct alignas(64) Wide {
    char bytes[64];
};

TEST(TrackedMemory, EveryAllocationOfTheLibraryIsTracked) {
    const int64_t before = OrvaneHeapAllocated();
    int* number = new int(5);
    EXPECT_EQ(HeapMemTracker::Instance().Newest(), HeaderOf(number));
    delete number;
    EXPECT_EQ(OrvaneHeapAllocated(), before);
    {
        std::string text(100, 'x');
        EXPECT_EQ(OrvaneHeapAllocated(), before + BlockOf(text.capacity() + 1));
    }
    Wide* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_GT(OrvaneHeapAllocated(), before);
    delete wide;
    EXPECT_EQ(OrvaneHeapAllocated(), before);
}
#endif

TEST(TrackedMemory, ReleasingNullDoesNothing) {
    const int64_t before = OrvaneHeapAllocated();
    OrvaneTrackedRelease(nullptr);
    delete static_cast<orvane::PropertiesFile*>(nullptr);
    orvane::TrackedReleaseAligned(nullptr);
    EXPECT_EQ(OrvaneHeapAllocated(), before);
}

TEST(TrackedMemory, StopsForControllerStrings) {
    orvane_test::DeathTestsInFreshProcesses();
    // The guard after the bytes of a controller string is overwritten: the
    // string's release stops the process.
    EXPECT_EXIT(
        {
            StandardOutputToError();
            orvane::String text(40, 'x');
            char* bytes = &text[0];
            PrintBlock(bytes);
            const uint32_t size = HeaderOf(bytes)->size;
            bytes[size - 32 - 4] = '!';
        },
        testing::ExitedWithCode(1), orvane_test::TrashedAtPrintedBlock());
    // Sizes that the tracker cannot count stop it as an exhausted heap.
    struct Case {
        const char* label;
        void (*body)();
    } cases[] = {
        {"a size past every block", [] { OrvaneTrackedAllocate(SIZE_MAX); }},
        {"a count whose bytes overflow",
         [] { orvane::TrackedAllocator<uint64_t>().allocate(SIZE_MAX / 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(
            {
                StandardOutputToError();
                c.body();
            },
            testing::ExitedWithCode(1), Printed("Out of heap memory.\n\n"));
    }
}

TEST(TrackedMemory, AfterTheTrackersEndTheProcessExitsQuietly) {
    orvane_test::DeathTestsInFreshProcesses();
    EXPECT_EXIT(
        {
            {
                orvane::String early(100, 'e');
                // What the end of the library does: every live block released.
                HeapMemTracker::Instance().~HeapMemTracker();
            }  // releasing a block that the end released already is ignored
            // A late allocation is served, zero-filled, from the C heap.
            orvane::String late(200, 'l');
            const char* zeroed = static_cast<const char*>(OrvaneTrackedAllocate(10));
            std::fprintf(stderr, "%d %lld %c %d", HeapMemTracker::Ended(),
                         static_cast<long long>(OrvaneHeapAllocated()), late[199], zeroed[9]);
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), Printed("1 0 l 0"));
}

// The list from the oldest block to the newest, every link matching its
// neighbour's, and the sizes adding up to the total.
bool ListIsWhole() {
    const HeapMemTracker& tracker = HeapMemTracker::Instance();
    int64_t total = 0;
    const HeapMemTracker::BlockHeader* older = nullptr;
    for (const HeapMemTracker::BlockHeader* block = tracker.Oldest(); block != nullptr;
         block = block->newer) {
        if (block->magic != HeapMemTracker::kMagic || block->older != older) {
            return false;
        }
        total += block->size;
        older = block;
    }
    return older == tracker.Newest() && total == tracker.Allocated();
}

TEST(TrackedMemory, TwoThreadsKeepTheListWhole) {
    const int64_t before = OrvaneHeapAllocated();
    auto work = [] {
        for (int i = 0; i < 20000; ++i) {
            orvane::String text(32 + i % 200, 't');
            orvane::Vector<orvane::String> pieces(3, text);
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(OrvaneHeapAllocated(), before);
    EXPECT_TRUE(ListIsWhole());
}

}  // namespace

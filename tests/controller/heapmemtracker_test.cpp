// The heap memory tracker's own rules: block sizes, zero fill, the list, and
// the stops on damage and misuse (in child processes, see stopcheck.h).
#include "heapmemtracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "stopcheck.h"

namespace {

using orvane::HeapMemTracker;
using orvane_test::PrintBlock;
using orvane_test::Printed;
using orvane_test::StandardOutputToError;
using orvane_test::TrashedAtPrintedBlock;

HeapMemTracker& Tracker() {
    return HeapMemTracker::Instance();
}

const HeapMemTracker::BlockHeader* HeaderOf(const void* p) {
    return reinterpret_cast<const HeapMemTracker::BlockHeader*>(static_cast<const char*>(p) - 32);
}

TEST(HeapMemTracker, BlockSizesAndTheTotal) {
    struct Case {
        size_t request;
        int64_t block;
    } cases[] = {{0, 64}, {28, 64}, {29, 96}, {60, 96}, {61, 128}, {1000, 1056}};
    for (const Case& c : cases) {
        EXPECT_EQ(HeapMemTracker::BlockSize(c.request), c.block) << c.request;
        const int64_t before = Tracker().Allocated();
        void* p = Tracker().Allocate(c.request);
        EXPECT_EQ(Tracker().Allocated(), before + c.block) << c.request;
        Tracker().Free(p);
        EXPECT_EQ(Tracker().Allocated(), before) << c.request;
    }
    // A rounding that would not fit 32 bits is no block at all.
    EXPECT_EQ(HeapMemTracker::BlockSize(size_t{0xFFFFFFFFu} - 40), 0u);
}

TEST(HeapMemTracker, BlocksStartZeroedWithTheirGuards) {
    unsigned char* p = static_cast<unsigned char*>(Tracker().Allocate(29));
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(p[i], 0) << i;
    }
    EXPECT_EQ(HeaderOf(p)->magic, HeapMemTracker::kMagic);
    EXPECT_EQ(HeaderOf(p)->size, 96u);
    uint32_t trailer;
    std::memcpy(&trailer, p - 32 + 92, 4);
    EXPECT_EQ(trailer, HeapMemTracker::kMagic);
    // 31 bytes of slack lie between the caller's bytes and the trailer: a
    // write there goes unnoticed.
    std::memset(p + 29, 0xAB, 31);
    Tracker().Free(p);
}

TEST(HeapMemTracker, TheListAfterReleasesInAnyOrder) {
    const int64_t before = Tracker().Allocated();
    const HeapMemTracker::BlockHeader* previous = Tracker().Newest();
    void* a = Tracker().Allocate(10);
    void* b = Tracker().Allocate(100);
    void* c = Tracker().Allocate(1);
    Tracker().Free(b);
    EXPECT_EQ(Tracker().Allocated(), before + 64 + 64);
    EXPECT_EQ(Tracker().Newest(), HeaderOf(c));
    EXPECT_EQ(HeaderOf(c)->older, HeaderOf(a));
    EXPECT_EQ(HeaderOf(a)->newer, HeaderOf(c));
    EXPECT_EQ(HeaderOf(a)->older, previous);
    Tracker().Free(c);
    EXPECT_EQ(Tracker().Newest(), HeaderOf(a));
    EXPECT_EQ(HeaderOf(a)->newer, nullptr);
    Tracker().Free(a);
    EXPECT_EQ(Tracker().Newest(), previous);
    EXPECT_EQ(Tracker().Allocated(), before);
}

TEST(HeapMemTracker, FreeAllEmptiesTheList) {
    orvane_test::DeathTestsInFreshProcesses();
    // In a child: FreeAll releases every block of the process's tracker.
    EXPECT_EXIT(
        {
            for (size_t n : {1u, 50u, 5000u}) {
                Tracker().Allocate(n);
            }
            Tracker().FreeAll();
            std::fprintf(stderr, "%lld %d %d", static_cast<long long>(Tracker().Allocated()),
                         Tracker().Oldest() == nullptr, Tracker().Newest() == nullptr);
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), Printed("0 1 1"));
}

TEST(HeapMemTracker, DamageAndMisuseStopTheProcess) {
    orvane_test::DeathTestsInFreshProcesses();
    struct Case {
        const char* label;
        std::function<void()> body;
        testing::Matcher<const std::string&> printed;
    } cases[] = {
        {"header magic",
         [] {
             char* p = static_cast<char*>(Tracker().Allocate(16));
             PrintBlock(p);
             p[-32] ^= 1;
             Tracker().Free(p);
         },
         TrashedAtPrintedBlock()},
        {"trailer",
         [] {
             char* p = static_cast<char*>(Tracker().Allocate(28));
             PrintBlock(p);
             p[28] = 'x';  // after 28 bytes the trailer follows at once
             Tracker().Free(p);
         },
         TrashedAtPrintedBlock()},
        {"null", [] { Tracker().Free(nullptr); }, Printed("Cannot free Null pointer.\n\n")},
        {"second tracker", [] { HeapMemTracker second; },
         Printed("Cannot have more than one heapmemtracker class.\n\n")},
        {"rounding past 32 bits", [] { Tracker().Allocate(size_t{0xFFFFFFFFu}); },
         Printed("Out of heap memory.\n\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(
            {
                StandardOutputToError();
                c.body();
            },
            testing::ExitedWithCode(1), c.printed);
    }
}

}  // namespace

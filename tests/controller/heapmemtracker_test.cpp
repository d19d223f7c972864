// The heap memory tracker's own rules: block sizes, zero fill, the list, and
// the stops on damage and misuse (checked in a child process, whose standard
// output and exit code are read).
#include "heapmemtracker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using orvane::HeapMemTracker;

struct Ended {
    int exitCode = -1;
    std::string output;
};

// Runs `body` in a child process with its standard output captured.
Ended InChild(const std::function<void()>& body) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    close(pipeFds[1]);
    Ended ended;
    char chunk[256];
    ssize_t n;
    while ((n = read(pipeFds[0], chunk, sizeof(chunk))) > 0) {
        ended.output.append(chunk, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ended;
}

std::string Address(const void* address) {
    char text[32];
    std::snprintf(text, sizeof(text), "%p", address);
    return text;
}

HeapMemTracker& Tracker() {
    return HeapMemTracker::Instance();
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
    const HeapMemTracker::BlockHeader* header =
        reinterpret_cast<const HeapMemTracker::BlockHeader*>(p - 32);
    EXPECT_EQ(header->magic, HeapMemTracker::kMagic);
    EXPECT_EQ(header->size, 96u);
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
    auto headerOf = [](void* p) {
        return reinterpret_cast<const HeapMemTracker::BlockHeader*>(static_cast<char*>(p) - 32);
    };
    Tracker().Free(b);
    EXPECT_EQ(Tracker().Allocated(), before + 64 + 64);
    EXPECT_EQ(Tracker().Newest(), headerOf(c));
    EXPECT_EQ(headerOf(c)->older, headerOf(a));
    EXPECT_EQ(headerOf(a)->newer, headerOf(c));
    EXPECT_EQ(headerOf(a)->older, previous);
    Tracker().Free(c);
    EXPECT_EQ(Tracker().Newest(), headerOf(a));
    EXPECT_EQ(headerOf(a)->newer, nullptr);
    Tracker().Free(a);
    EXPECT_EQ(Tracker().Newest(), previous);
    EXPECT_EQ(Tracker().Allocated(), before);
}

TEST(HeapMemTracker, FreeAllEmptiesTheList) {
    Ended ended = InChild([] {
        for (size_t n : {1u, 50u, 5000u}) {
            Tracker().Allocate(n);
        }
        Tracker().FreeAll();
        std::printf("%lld %d %d", static_cast<long long>(Tracker().Allocated()),
                    Tracker().Oldest() == nullptr, Tracker().Newest() == nullptr);
    });
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.output, "0 1 1");
}

TEST(HeapMemTracker, DamageAndMisuseStopTheProcess) {
    // The blocks are made here; the damage and the release happen in the
    // child, whose copy of the heap is its own.
    char* header = static_cast<char*>(Tracker().Allocate(16));
    char* trailer = static_cast<char*>(Tracker().Allocate(28));
    struct Case {
        const char* label;
        std::function<void()> body;
        std::string message;
    } cases[] = {
        {"header magic",
         [&] {
             header[-32] ^= 1;
             Tracker().Free(header);
         },
         "Memory trashed at " + Address(header)},
        {"trailer",
         [&] {
             trailer[28] = 'x';  // after 28 bytes the trailer follows at once
             Tracker().Free(trailer);
         },
         "Memory trashed at " + Address(trailer)},
        {"null", [] { Tracker().Free(nullptr); }, "Cannot free Null pointer."},
        {"second tracker", [] { HeapMemTracker second; },
         "Cannot have more than one heapmemtracker class."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Ended ended = InChild(c.body);
        EXPECT_EQ(ended.exitCode, 1);
        EXPECT_EQ(ended.output, c.message + "\n\n");
    }
    Tracker().Free(header);
    Tracker().Free(trailer);
}

}  // namespace

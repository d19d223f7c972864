// Checking the heap memory tracker's stops in a child process: a gtest death
// test, on Linux and under Wine alike. The tracker prints its message on
// standard output and a death test reads the child's standard error, so the
// child sends the one to the other first.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace orvane_test {

// Death tests start a fresh copy of the program: log4cplus runs threads of
// its own, and a fork would copy only the calling one.
inline void DeathTestsInFreshProcesses() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

inline void StandardOutputToError() {
    std::fflush(stdout);
#ifdef _WIN32
    _dup2(_fileno(stderr), _fileno(stdout));
#else
    dup2(STDERR_FILENO, STDOUT_FILENO);
#endif
}

// What a stop must print, exactly.
inline testing::Matcher<const std::string&> Printed(const std::string& text) {
    return testing::Matcher<const std::string&>(text);
}

// The child prints "block <address>" as the tracker prints addresses, then
// damages that block; the stop must name that very address.
inline void PrintBlock(const void* address) {
    std::fprintf(stderr, "block %p\n", address);
    std::fflush(stderr);
}

class TrashedAtThePrintedBlock : public testing::MatcherInterface<const std::string&> {
  public:
    bool MatchAndExplain(const std::string& output, testing::MatchResultListener*) const override {
        const std::string head = "block ";
        const size_t end = output.find('\n');
        if (output.compare(0, head.size(), head) != 0 || end == std::string::npos) {
            return false;
        }
        const std::string address = output.substr(head.size(), end - head.size());
        return output.substr(end + 1) == "Memory trashed at " + address + "\n\n";
    }
    void DescribeTo(std::ostream* out) const override {
        *out << "\"block <address>\" then \"Memory trashed at <address>\" and two line ends";
    }
};

inline testing::Matcher<const std::string&> TrashedAtPrintedBlock() {
    return testing::Matcher<const std::string&>(new TrashedAtThePrintedBlock);
}

}  // namespace orvane_test

#include "progress.h"

#include <cstdio>

#include "terminal.h"

namespace orvane::cli {

namespace {

// How long a request runs before its progress is shown, and how often the
// line is refreshed.
constexpr std::chrono::milliseconds kMoment(1000);
constexpr std::chrono::milliseconds kRefresh(500);

}  // namespace

Progress::Progress(std::string label) : label_(std::move(label)) {
    if (IsTerminal(StandardStream::kError)) {
        thread_ = std::thread([this] { Run(); });
    }
}

Progress::~Progress() {
    Stop();
}

void Progress::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Progress::Run() {
    const auto start = std::chrono::steady_clock::now();
    size_t shown = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!wake_.wait_for(lock, kMoment, [this] { return stopping_; })) {
        do {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            const std::string line =
                "orvane: " + label_ + " ... " + std::to_string(seconds) + " s elapsed";
            std::fprintf(stderr, "\r%s", line.c_str());
            std::fflush(stderr);
            shown = line.size();
        } while (!wake_.wait_for(lock, kRefresh, [this] { return stopping_; }));
    }
    if (shown > 0) {
        // Clears the line, so that what follows starts on a clean one.
        std::fprintf(stderr, "\r%s\r", std::string(shown, ' ').c_str());
        std::fflush(stderr);
    }
}

}  // namespace orvane::cli

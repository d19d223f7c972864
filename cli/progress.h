// The elapsed time of a long request, on standard error while it runs, so
// that a person at a terminal sees the tool is working. Shown only when
// standard error is a terminal and the request takes longer than a moment;
// the line is cleared when the request ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orvane::cli {

class Progress {
  public:
    // `label` says what runs ("sending F001.zip").
    explicit Progress(std::string label);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Ends the display (also done by the destructor).
    void Stop();

  private:
    void Run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orvane::cli

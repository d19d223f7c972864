// The host's answer buffer of a request, with its size: every answer the
// controller writes goes through here, so no answer is ever written past
// the buffer or cut.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane {

// Sizes of the hosts' answer buffers (the automation server owns buffers of
// exactly these sizes).
constexpr size_t kSendAnswerSize = 131072;
constexpr size_t kReceiveAnswerSize = 512;

class Answer {
  public:
    Answer(char* buffer, size_t size) : buffer_(buffer), size_(size) {}
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

    // "code|message" with the code in decimal. Every message of the system
    // fits the smallest buffer.
    void Failure(int code, std::string_view message);
    // "code|message" with the code as the service or a module gave it; cut
    // to the buffer only if it could not fit (record fields are far smaller).
    void Failure(std::string_view code, std::string_view message);
    // Writes `text` whole; false, with the buffer untouched, when it does not
    // fit with its terminator.
    bool Put(std::string_view text);
    // Whether `text` would fit whole.
    bool Fits(std::string_view text) const { return text.size() < size_; }

    const char* Text() const { return buffer_; }
    size_t Size() const { return size_; }

  private:
    char* buffer_;
    size_t size_;
};

}  // namespace orvane

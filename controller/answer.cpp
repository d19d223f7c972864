/*
 * Writes answers into the host's buffer held by Answer, never more than size_ bytes counting the
 * terminator.
 */
#include "answer.h"

#include <cstring>

#include "trackedmemory.h"

namespace orvane {

void Answer::Failure(int code, std::string_view message) {
    Failure(Decimal(code), message);
}

void Answer::Failure(std::string_view code, std::string_view message) {
    String text;
    text.reserve(code.size() + 1 + message.size());
    text.append(code).append("|").append(message);
    // Too long a text is cut, not refused: with size_ 512 a 600-byte text keeps its first 511
    // bytes.
    size_t length = text.size() < size_ ? text.size() : size_ - 1;
    std::memcpy(buffer_, text.data(), length);
    buffer_[length] = '\0';
}

bool Answer::Put(std::string_view text) {
    if (!Fits(text)) {
        return false;
    }
    std::memcpy(buffer_, text.data(), text.size());
    buffer_[text.size()] = '\0';
    return true;
}

}  // namespace orvane

/*
 * Keeps one malloc block whose first size_ bytes are in use out of capacity_; Append and Resize
 * grow it only through Reserve, so a failed realloc leaves the old bytes, size and capacity as
 * they were.
 */
#include "bytebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace receptor {

ByteBuffer::~ByteBuffer() {
    std::free(data_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    // Without this check a move into itself would free the block and then take the freed pointer
    // back.
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

bool ByteBuffer::Reserve(size_t capacity) {
    if (capacity <= capacity_) {
        return true;
    }
    // realloc moves the pages of a large block instead of copying them.
    void* grown = std::realloc(data_, capacity);
    if (grown == nullptr) {
        return false;
    }
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    return true;
}

bool ByteBuffer::Append(const char* data, size_t size) {
    // Grows to the needed size plus the larger of the appended size and half the held size plus
    // 4096: with 10000 bytes held and full, appending 100 reserves 19096.
    if (size > capacity_ - size_ && !Reserve(size_ + std::max(size, size_ / 2 + 4096))) {
        return false;
    }
    if (size > 0) {
        std::memcpy(data_ + size_, data, size);
    }
    size_ += size;
    return true;
}

bool ByteBuffer::Resize(size_t size) {
    if (!Reserve(size)) {
        return false;
    }
    size_ = size;
    return true;
}

void ByteBuffer::Clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace receptor

// A growable block of bytes that the receptor owns outright: a request body,
// a ZIP file inside it, an unpacked document. Unlike std::string it grows in
// place where the allocator can (large blocks are remapped, not copied), can
// be handed on without a copy, and is writable, so that the body can be
// parsed and decoded where it lies. Move-only; not thread-safe.
#ifndef ORVANE_RECEPTOR_BYTEBUFFER_H
#define ORVANE_RECEPTOR_BYTEBUFFER_H

#include <cstddef>
#include <string_view>

namespace receptor {

class ByteBuffer {
  public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Room for at least capacity bytes; false when memory is short.
    bool Reserve(size_t capacity);
    // Appends, growing by half again when full; false when memory is short.
    bool Append(const char* data, size_t size);
    // Makes the size size (new bytes undefined, for the caller to fill);
    // false when memory is short.
    bool Resize(size_t size);
    // Frees the bytes.
    void Clear();

    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return std::string_view(data_, size_); }

  private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_BYTEBUFFER_H

// Request bodies produced piece by piece as the transport asks for them, so
// that a send never holds its ZIP file, the file's base64 text or the whole
// body in memory: a block or two at a time, whatever the file's size.
//
// A body knows its size before the first byte is read (the request carries
// a Content-Length, never chunked encoding) and is read once, front to back.
// Not thread-safe; one body serves one request.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace orvane_ws_receptor {

class BodySource {
  public:
    virtual ~BodySource() = default;
    // The bytes the body holds in all.
    virtual uint64_t Size() const = 0;
    // Copies the next bytes into `buffer`, at most `capacity` and at least
    // one while any remain; `*copied` is 0 only once all Size() bytes were
    // given. False when the body cannot be produced (Error() says why).
    virtual bool Read(char* buffer, size_t capacity, size_t* copied) = 0;
    virtual std::string Error() const { return std::string(); }
};

// A body held as text: envelopes, MIME headers, a query.
class TextBody : public BodySource {
  public:
    explicit TextBody(std::string text) : text_(std::move(text)) {}
    uint64_t Size() const override { return text_.size(); }
    bool Read(char* buffer, size_t capacity, size_t* copied) override;

  private:
    std::string text_;
    size_t offset_ = 0;
};

// The ZIP file to send, read in blocks. Every file operation first asks the
// fault hook (shared/faulthook.h), so tests can make any of them fail.
class ZipFile {
  public:
    ZipFile() = default;
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // False, with error() set, when the file cannot be opened or holds
    // more than `maxBytes` bytes.
    bool Open(const std::string& path, uint64_t maxBytes);
    uint64_t size() const { return size_; }
    // Reads exactly `count` bytes (never past size()); false on a read
    // failure, or when the file turns out shorter or, at its end, longer
    // than it was when opened: a file that changes while it is being sent
    // is not sent.
    bool Read(char* buffer, size_t count);
    const std::string& error() const { return error_; }

  private:
    bool Fail(const std::string& why);

    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t left_ = 0;
    std::string error_;
};

// The file's bytes as they are (an MTOM attachment).
class RawContent : public BodySource {
  public:
    explicit RawContent(std::unique_ptr<ZipFile> file) : file_(std::move(file)) {}
    uint64_t Size() const override { return file_->size(); }
    bool Read(char* buffer, size_t capacity, size_t* copied) override;
    std::string Error() const override { return file_->error(); }

  private:
    std::unique_ptr<ZipFile> file_;
    uint64_t given_ = 0;
};

// The file's bytes as base64 text (xsd:base64Binary inline), encoded one
// block of whole three-byte groups at a time.
class Base64Content : public BodySource {
  public:
    explicit Base64Content(std::unique_ptr<ZipFile> file);
    uint64_t Size() const override;
    bool Read(char* buffer, size_t capacity, size_t* copied) override;
    std::string Error() const override { return file_->error(); }

  private:
    std::unique_ptr<ZipFile> file_;
    uint64_t read_ = 0;
    std::vector<char> block_;
    std::string text_;  // encoded, not yet given
    size_t offset_ = 0;
};

// Bodies one after the other.
class ChainedBody : public BodySource {
  public:
    void Append(std::unique_ptr<BodySource> part) { parts_.push_back(std::move(part)); }
    uint64_t Size() const override;
    bool Read(char* buffer, size_t capacity, size_t* copied) override;
    std::string Error() const override;

  private:
    std::vector<std::unique_ptr<BodySource>> parts_;
    size_t current_ = 0;
};

}  // namespace orvane_ws_receptor

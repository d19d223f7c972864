// Text-mode file access that behaves as Windows text mode does, on every
// platform: writing turns each LF into CR LF, reading turns CR LF into LF
// (a lone CR stays an ordinary byte). Files written this way are
// byte-identical on Linux and Windows.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "trackedmemory.h"

namespace orvane {

// Appends `text` to `out` with every LF written as CR LF.
void AppendTextMode(String& out, std::string_view text);

// Writes text through a buffer; the file is created when missing.
// Not copyable; closes on destruction.
//
// Appending and creating a new file are all or nothing: when any byte could
// not be written, Close cuts the file back to the length it had when it was
// opened (and removes it when the write created it), so a failure never
// leaves a partial record or file behind.
class TextWriter {
  public:
    TextWriter(std::string_view path, platform::OpenMode mode);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    bool IsOpen() const { return file_ != platform::kInvalidFile; }
    void Write(std::string_view text);
    void WriteLine(std::string_view text) {
        Write(text);
        Write("\n");
    }
    // Writes bytes as they are, without the line-end translation.
    void WriteBytes(const char* data, size_t size);
    // Gives the write up: closes and, for an append, puts the file back as
    // it was (Close does the same after any failure).
    void Abandon();
    // Flushes and closes; false when any byte could not be written. With
    // `durable`, the bytes are on the disk before it returns.
    bool Close(bool durable = false);

  private:
    bool Flush();
    void RollBack();

    String path_;
    platform::OpenMode mode_;
    int64_t startLength_ = 0;
    platform::FileHandle file_;
    String buffer_;
    bool failed_ = false;
};

// Reads a file line by line. A file holding n line ends yields n + 1 lines,
// so a file that ends with a line end yields a last, empty line and an empty
// file yields one empty line; callers that loop "until the end" rely on this.
class LineReader {
  public:
    // With stopAtCtrlZ, the byte 0x1A ends the input, as Windows text mode
    // does for the settings files.
    LineReader(std::string_view path, bool stopAtCtrlZ);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool IsOpen() const { return file_ != platform::kInvalidFile; }
    // False when every line has been read (or on a read error).
    bool ReadLine(String* line);
    bool Failed() const { return failed_; }

  private:
    int NextByte();  // -1 at the end
    int PeekByte();

    platform::FileHandle file_;
    bool stopAtCtrlZ_;
    bool finished_ = false;
    bool ended_ = false;
    bool failed_ = false;
    char buffer_[65536];
    size_t position_ = 0;
    size_t filled_ = 0;
};

}  // namespace orvane

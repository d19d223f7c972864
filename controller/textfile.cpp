#include "textfile.h"

namespace orvane {

namespace {
const size_t kFlushSize = 65536;
}  // namespace

void AppendTextMode(String& out, std::string_view text) {
    for (char c : text) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
}

TextWriter::TextWriter(std::string_view path, platform::OpenMode mode)
    : path_(path), mode_(mode), file_(platform::OpenFile(path, mode)) {
    if (IsOpen() && mode_ == platform::OpenMode::Append) {
        startLength_ = platform::FileLength(file_);
        if (startLength_ < 0) {
            // Without its length an append could not be undone: refuse it.
            platform::CloseFile(file_);
            file_ = platform::kInvalidFile;
        }
    }
}

TextWriter::~TextWriter() {
    Close();
}

void TextWriter::Write(std::string_view text) {
    if (!IsOpen()) {
        failed_ = true;
        return;
    }
    AppendTextMode(buffer_, text);
    if (buffer_.size() >= kFlushSize) {
        Flush();
    }
}

void TextWriter::WriteBytes(const char* data, size_t size) {
    if (!IsOpen()) {
        failed_ = true;
        return;
    }
    if (buffer_.size() + size < kFlushSize) {
        buffer_.append(data, size);
        return;
    }
    // Large pieces go straight to the file, after what is buffered.
    if (Flush() && !platform::WriteFile(file_, data, size)) {
        failed_ = true;
    }
}

void TextWriter::Abandon() {
    failed_ = true;
    Close();
}

bool TextWriter::Flush() {
    if (!buffer_.empty() && !platform::WriteFile(file_, buffer_.data(), buffer_.size())) {
        failed_ = true;
    }
    buffer_.clear();
    return !failed_;
}

bool TextWriter::Close(bool durable) {
    if (!IsOpen()) {
        return false;
    }
    Flush();
    if (durable && !failed_ && !platform::SyncFile(file_)) {
        failed_ = true;
    }
    if (!platform::CloseFile(file_)) {
        failed_ = true;
    }
    file_ = platform::kInvalidFile;
    if (failed_ &&
        (mode_ == platform::OpenMode::Append || mode_ == platform::OpenMode::CreateNew)) {
        RollBack();
    }
    return !failed_;
}

void TextWriter::RollBack() {
    // An append to a file that held nothing (or was made by the open) leaves
    // no file; otherwise the file is cut back to its length before the
    // append. Decided from the open file itself, never from a separate
    // lookup that could have missed a file with bytes in it.
    if (mode_ == platform::OpenMode::CreateNew || startLength_ == 0) {
        platform::RemoveFile(path_);
    } else {
        platform::TruncateFile(path_, static_cast<uint64_t>(startLength_));
    }
}

LineReader::LineReader(std::string_view path, bool stopAtCtrlZ)
    : file_(platform::OpenFile(path, platform::OpenMode::Read)), stopAtCtrlZ_(stopAtCtrlZ) {}

LineReader::~LineReader() {
    if (IsOpen()) {
        platform::CloseFile(file_);
    }
}

int LineReader::PeekByte() {
    if (ended_) {
        return -1;
    }
    if (position_ == filled_) {
        int64_t n = platform::ReadFile(file_, buffer_, sizeof(buffer_));
        if (n <= 0) {
            failed_ = n < 0;
            ended_ = true;
            return -1;
        }
        position_ = 0;
        filled_ = static_cast<size_t>(n);
    }
    unsigned char byte = static_cast<unsigned char>(buffer_[position_]);
    if (stopAtCtrlZ_ && byte == 0x1A) {
        ended_ = true;
        return -1;
    }
    return byte;
}

int LineReader::NextByte() {
    int byte = PeekByte();
    if (byte >= 0) {
        ++position_;
    }
    return byte;
}

bool LineReader::ReadLine(String* line) {
    line->clear();
    if (!IsOpen() || finished_) {
        return false;
    }
    for (;;) {
        int byte = NextByte();
        if (byte < 0) {
            finished_ = true;
            return !failed_;
        }
        if (byte == '\n') {
            return true;
        }
        if (byte == '\r' && PeekByte() == '\n') {
            NextByte();
            return true;
        }
        line->push_back(static_cast<char>(byte));
    }
}

}  // namespace orvane

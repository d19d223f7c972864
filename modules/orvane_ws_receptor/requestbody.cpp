/*
 * Builds request bodies that are produced only as they are read. ChainedBody hands out its parts
 * in order. TextBody gives held text, and RawContent and Base64Content read from a ZipFile that
 * checks every read against the size found when the file was opened. A failure is kept in the
 * ZipFile and the chain stays on the failing part, so the chain's Error() reports it.
 */
#include "requestbody.h"

#include <algorithm>
#include <cstring>

#include "base64.h"
#include "faulthook.h"
#include "system.h"

namespace orvane_ws_receptor {

namespace {

using orvane::shared::Base64Form;

// Raw bytes read at a time: whole base64 groups, so that every block but
// the last encodes without padding, and close to libcurl's 64 KiB buffer.
constexpr size_t kBlockBytes = 3 * 16384;

}  // namespace

bool TextBody::Read(char* buffer, size_t capacity, size_t* copied) {
    *copied = std::min(capacity, text_.size() - offset_);
    std::memcpy(buffer, text_.data() + offset_, *copied);
    offset_ += *copied;
    return true;
}

ZipFile::~ZipFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool ZipFile::Fail(const std::string& why) {
    error_ = why;
    return false;
}

bool ZipFile::Open(const std::string& path, uint64_t maxBytes) {
    path_ = path;
    uint64_t size = 0;
    if (!RegularFileSize(path, &size)) {
        return Fail("no existe o no es un archivo");
    }
    if (size > maxBytes) {
        return Fail("excede el limite de " + std::to_string(maxBytes) + " bytes");
    }
    if (orvane::shared::FaultInjected(ORVANE_FILE_OPEN, path.c_str()) ||
        (file_ = std::fopen(path.c_str(), "rb")) == nullptr) {
        return Fail("no se pudo abrir");
    }
    size_ = left_ = size;
    return true;
}

bool ZipFile::Read(char* buffer, size_t count) {
    // left_ counts the bytes not yet read, so a request past it is refused before the file is
    // touched.
    if (count > left_) {
        return Fail("lectura fuera del archivo");
    }
    if (orvane::shared::FaultInjected(ORVANE_FILE_READ, path_.c_str()) ||
        std::fread(buffer, 1, count, file_) != count) {
        // A short read with no stream error means the file ended early, so it shrank after Open.
        return Fail(std::ferror(file_) != 0 ? "no se pudo leer"
                                            : "el archivo cambio mientras se enviaba");
    }
    left_ -= count;
    // After the last expected byte, one more read must hit end of file; a byte there means the
    // file grew.
    if (left_ == 0 && std::fgetc(file_) != EOF) {
        return Fail("el archivo cambio mientras se enviaba");
    }
    return true;
}

bool RawContent::Read(char* buffer, size_t capacity, size_t* copied) {
    // At the end Size() - given_ is 0, so the file is not read again and *copied becomes 0.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(capacity, Size() - given_));
    if (count > 0 && !file_->Read(buffer, count)) {
        return false;
    }
    given_ += count;
    *copied = count;
    return true;
}

Base64Content::Base64Content(std::unique_ptr<ZipFile> file)
    : file_(std::move(file)),
      block_(static_cast<size_t>(std::min<uint64_t>(kBlockBytes, file_->size()))) {}

uint64_t Base64Content::Size() const {
    // Base64Length in 64 bits: the text of a large file may pass size_t on
    // 32-bit systems.
    return (file_->size() + 2) / 3 * 4;
}

bool Base64Content::Read(char* buffer, size_t capacity, size_t* copied) {
    *copied = 0;
    while (*copied < capacity) {
        // A new block is read only after all encoded text was given, and each block but the last
        // holds whole groups, so the joined text equals one encoding of the whole file.
        if (offset_ == text_.size()) {
            const size_t count =
                static_cast<size_t>(std::min<uint64_t>(block_.size(), file_->size() - read_));
            if (count == 0) {
                break;
            }
            if (!file_->Read(block_.data(), count)) {
                return false;
            }
            read_ += count;
            text_.clear();
            offset_ = 0;
            orvane::shared::Base64Append(block_.data(), count, Base64Form::kXml, &text_);
        }
        const size_t n = std::min(capacity - *copied, text_.size() - offset_);
        std::memcpy(buffer + *copied, text_.data() + offset_, n);
        offset_ += n;
        *copied += n;
    }
    return true;
}

uint64_t ChainedBody::Size() const {
    uint64_t size = 0;
    for (const auto& part : parts_) {
        size += part->Size();
    }
    return size;
}

bool ChainedBody::Read(char* buffer, size_t capacity, size_t* copied) {
    *copied = 0;
    while (*copied < capacity && current_ < parts_.size()) {
        size_t n = 0;
        if (!parts_[current_]->Read(buffer + *copied, capacity - *copied, &n)) {
            return false;
        }
        // A part gives 0 only when it is exhausted, so the chain moves on within the same call.
        if (n == 0) {
            ++current_;
        }
        *copied += n;
    }
    return true;
}

std::string ChainedBody::Error() const {
    // current_ does not advance on failure, so it names the failing part.
    return current_ < parts_.size() ? parts_[current_]->Error() : std::string();
}

}  // namespace orvane_ws_receptor

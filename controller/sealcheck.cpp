// The check of a sealed log (include/orvane_sealcheck.h): one pass over the
// file in large blocks; the digest of each block is fed in long spans, and
// only the line end that closes a block is held back until it is known
// whether the next line is a signature line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "noexcept_boundary.h"
#include "orvane_sealcheck.h"
#include "platform/platform.h"
#include "sha1.h"
#include "trackedmemory.h"

namespace orvane {

namespace {

constexpr size_t kReadSize = 1 << 20;
// "------=" + 44 digest characters + "--".
constexpr size_t kSignatureLength = 53;
// A line that may still be a signature line is at most this long with its
// line end; longer lines are plain records, whatever follows.
constexpr size_t kLongestCandidate = kSignatureLength + 2;

String DigestText(Sha1& sha) {
    uint32_t w[5] = {};
    if (!sha.Result(w)) {
        return String();
    }
    char text[kSha1TextSize];
    Sha1Text(w, text);
    return text;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "------=XXXXXXXX XXXXXXXX XXXXXXXX XXXXXXXX XXXXXXXX--" without its line end.
bool IsSignatureLine(const char* line, size_t length) {
    if (length != kSignatureLength || std::memcmp(line, "------=", 7) != 0 ||
        std::memcmp(line + 51, "--", 2) != 0) {
        return false;
    }
    for (size_t i = 0; i < 44; ++i) {
        char c = line[7 + i];
        if (i % 9 == 8 ? c != ' ' : !IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

// The record time at the start of a line: "YYYY-MM-DD hh:mm:ss".
bool RecordTime(const char* line, size_t length, char (&time)[20]) {
    static const char kShape[] = "dddd-dd-dd dd:dd:dd";
    if (length < 19) {
        return false;
    }
    for (size_t i = 0; i < 19; ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) {
            return false;
        }
    }
    std::memcpy(time, line, 19);
    time[19] = '\0';
    return true;
}

class SealedLogCheck {
  public:
    SealedLogCheck(std::string_view path, OrvaneSealBlockCallback onBlock, void* context)
        : path_(path), onBlock_(onBlock), context_(context) {}

    int Run(OrvaneSealSummary* summary);

  private:
    void StartBlock();
    // A complete line [line, line + length) that ends with `end` bytes of
    // line end, at file offset `offset`.
    void Line(const char* line, size_t length, size_t end, int64_t offset);
    // The start of a line too long to be a signature line, whose end is not
    // read yet, and then its following pieces (`ends`: the piece reaches
    // the line's LF, which is not part of it).
    void LongLineStart(const char* line, size_t length);
    // A line that is a record of the block: its place, its time, and the
    // line end before it fed at last.
    void StartRecord(const char* line, size_t length);
    void LongLinePiece(const char* piece, size_t length, bool ends);
    void Feed(const char* data, size_t size) {
        sha_.Input(reinterpret_cast<const unsigned char*>(data), size);
    }
    // The line end held back turned out to belong to the block.
    void FeedHeldLineEnd() {
        static const char kCrLf[] = "\r\n";
        Feed(&kCrLf[2 - heldLineEnd_], heldLineEnd_);
        heldLineEnd_ = 0;
    }
    // Feeds what a line holds before its LF, except a last CR, which may
    // turn out to belong to the line end.
    void FeedHoldingCr(const char* data, size_t size);
    // The digest of the block's bytes when they were written with LF line
    // ends: read again, CR LF taken back to LF.
    String LfDigest(int64_t offset, int64_t bytes);

    String path_;
    OrvaneSealBlockCallback onBlock_;
    void* context_;

    Sha1 sha_;
    OrvaneSealBlock block_ = {};
    size_t heldLineEnd_ = 0;  // the last line end seen, not yet fed
    bool heldCr_ = false;     // a CR at the end of a long line's piece, not yet fed
    int64_t lineNumber_ = 0;  // lines of the file so far
    char previousLast_[20] = "";
    int64_t blocks_ = 0;
    int64_t broken_ = 0;
    bool readFailed_ = false;
};

void SealedLogCheck::StartBlock() {
    sha_.Reset();
    std::memset(&block_, 0, sizeof(block_));
    heldLineEnd_ = 0;
}

void SealedLogCheck::Line(const char* line, size_t length, size_t end, int64_t offset) {
    ++lineNumber_;
    if (IsSignatureLine(line, length)) {
        // The held line end closed the block's last line: it is not part of
        // the running log. What the block holds ends before it.
        block_.bytes = offset - block_.offset - static_cast<int64_t>(heldLineEnd_);
        block_.lastLine = lineNumber_ - 1;
        std::memcpy(block_.signature, line + 7, 44);
        block_.signature[44] = '\0';
        String digest = DigestText(sha_);
        if (digest != block_.signature) {
            String lf = LfDigest(block_.offset, block_.bytes);
            if (lf == block_.signature) {
                digest = lf;
            }
        }
        std::snprintf(block_.digest, sizeof(block_.digest), "%s", digest.c_str());
        block_.verified = digest == block_.signature;
        block_.outOfOrder = block_.firstTime[0] != '\0' && previousLast_[0] != '\0' &&
                            std::strcmp(block_.firstTime, previousLast_) < 0;
        if (block_.lastTime[0] != '\0') {
            std::memcpy(previousLast_, block_.lastTime, sizeof(previousLast_));
        }
        ++blocks_;
        broken_ += block_.verified ? 0 : 1;
        if (onBlock_ != nullptr) {
            onBlock_(&block_, context_);
        }
        StartBlock();
        block_.offset = offset + static_cast<int64_t>(length + end);
        block_.firstLine = lineNumber_ + 1;
        return;
    }
    StartRecord(line, length);
    Feed(line, length);
    heldLineEnd_ = end;
}

void SealedLogCheck::StartRecord(const char* line, size_t length) {
    if (block_.firstLine == 0) {
        block_.firstLine = lineNumber_;
    }
    // The line end held back belongs to the block after all.
    FeedHeldLineEnd();
    ++block_.records;
    char time[20];
    if (RecordTime(line, length, time)) {
        if (block_.firstTime[0] == '\0') {
            std::memcpy(block_.firstTime, time, sizeof(time));
        }
        std::memcpy(block_.lastTime, time, sizeof(time));
    }
}

void SealedLogCheck::LongLineStart(const char* line, size_t length) {
    ++lineNumber_;
    StartRecord(line, length);
    FeedHoldingCr(line, length);
}

void SealedLogCheck::FeedHoldingCr(const char* data, size_t size) {
    if (heldCr_ && size > 0) {
        Feed("\r", 1);
        heldCr_ = false;
    }
    if (size > 0 && data[size - 1] == '\r') {
        Feed(data, size - 1);
        heldCr_ = true;
    } else {
        Feed(data, size);
    }
}

void SealedLogCheck::LongLinePiece(const char* piece, size_t length, bool ends) {
    FeedHoldingCr(piece, length);
    if (ends) {
        // A held CR and the LF make the line end, held back in turn.
        heldLineEnd_ = heldCr_ ? 2 : 1;
        heldCr_ = false;
    }
}

String SealedLogCheck::LfDigest(int64_t offset, int64_t bytes) {
    platform::FileHandle file = platform::OpenFile(path_, platform::OpenMode::Read);
    if (file == platform::kInvalidFile) {
        return String();
    }
    const CHeapBuffer<char> buffer = TakeFromCHeap<char>(kReadSize);
    Sha1 sha;
    int64_t position = 0;
    int64_t remaining = bytes;
    bool ok = buffer != nullptr;
    bool pendingCr = false;
    while (ok && remaining > 0) {
        int64_t n = platform::ReadFile(file, buffer.get(), kReadSize);
        if (n <= 0) {
            ok = false;
            break;
        }
        // Skip to the block, then take at most its bytes.
        int64_t from = position < offset ? std::min<int64_t>(offset - position, n) : 0;
        position += n;
        int64_t take = std::min<int64_t>(n - from, remaining);
        const char* data = buffer.get() + from;
        for (int64_t i = 0; i < take; ++i) {
            if (pendingCr && data[i] != '\n') {
                sha.Input('\r');
            }
            pendingCr = data[i] == '\r';
            if (!pendingCr) {
                sha.Input(static_cast<unsigned char>(data[i]));
            }
        }
        remaining -= take;
    }
    if (pendingCr) {
        sha.Input('\r');
    }
    platform::CloseFile(file);
    return ok ? DigestText(sha) : String();
}

int SealedLogCheck::Run(OrvaneSealSummary* summary) {
    platform::FileHandle file = platform::OpenFile(path_, platform::OpenMode::Read);
    if (file == platform::kInvalidFile) {
        return ORVANE_SEAL_UNREADABLE;
    }
    // Room for one read after a carried line start.
    const CHeapBuffer<char> buffer = TakeFromCHeap<char>(kReadSize + kLongestCandidate);
    if (buffer == nullptr) {
        platform::CloseFile(file);
        return ORVANE_SEAL_UNREADABLE;
    }
    StartBlock();
    size_t carried = 0;           // bytes of a line start kept from the last read
    int64_t carriedAt = 0;        // their file offset
    bool insideLongLine = false;  // the current line is known not to be a signature
    int64_t fileBytes = 0;
    for (;;) {
        int64_t n = platform::ReadFile(file, buffer.get() + carried, kReadSize);
        if (n < 0) {
            readFailed_ = true;
            break;
        }
        const bool last = n == 0;
        const size_t filled = carried + static_cast<size_t>(n);
        const char* data = buffer.get();
        const int64_t base = carriedAt;  // file offset of data[0]
        fileBytes += n;
        size_t i = 0;
        carried = 0;
        while (i < filled) {
            const char* lf = static_cast<const char*>(std::memchr(data + i, '\n', filled - i));
            if (insideLongLine) {
                // The rest of a line too long to be a signature line.
                size_t stop = lf == nullptr ? filled : static_cast<size_t>(lf - data);
                LongLinePiece(data + i, stop - i, lf != nullptr);
                i = lf == nullptr ? filled : stop + 1;
                insideLongLine = lf == nullptr;
                continue;
            }
            if (lf == nullptr) {
                if (!last && filled - i < kLongestCandidate) {
                    // Too short to judge yet: carry it into the next read.
                    std::memmove(buffer.get(), data + i, filled - i);
                    carried = filled - i;
                    carriedAt = base + static_cast<int64_t>(i);
                    break;
                }
                if (!last) {
                    // A line too long to be a signature line: a record, fed
                    // as it comes.
                    LongLineStart(data + i, filled - i);
                    insideLongLine = true;
                    i = filled;
                    continue;
                }
                // The file's last line has no line end.
                Line(data + i, filled - i, 0, base + static_cast<int64_t>(i));
                i = filled;
                break;
            }
            size_t end = static_cast<size_t>(lf - data);
            size_t length = end - i;
            size_t terminator = 1;
            if (length > 0 && data[end - 1] == '\r') {
                --length;
                terminator = 2;
            }
            Line(data + i, length, terminator, base + static_cast<int64_t>(i));
            i = end + 1;
        }
        if (carried == 0) {
            carriedAt = base + static_cast<int64_t>(filled);
        }
        if (last) {
            break;
        }
    }
    platform::CloseFile(file);
    if (readFailed_) {
        return ORVANE_SEAL_UNREADABLE;
    }
    OrvaneSealSummary totals = {};
    totals.blocks = blocks_;
    totals.broken = broken_;
    totals.tailOffset = block_.offset;
    totals.tailBytes = fileBytes - block_.offset;
    totals.tailLines = block_.records;
    if (summary != nullptr) {
        *summary = totals;
    }
    if (broken_ > 0) {
        return ORVANE_SEAL_BROKEN;
    }
    if (totals.tailBytes > 0) {
        return blocks_ == 0 ? ORVANE_SEAL_NOT_A_LOG : ORVANE_SEAL_UNSEALED;
    }
    return ORVANE_SEAL_VERIFIED;
}

}  // namespace

}  // namespace orvane

extern "C" int OrvaneVerifySealedLog(const char* path, OrvaneSealBlockCallback onBlock,
                                     void* context, OrvaneSealSummary* summary) {
    if (path == nullptr) {
        return ORVANE_SEAL_UNREADABLE;
    }
    return orvane::shared::CallContained(
        [&] { return orvane::SealedLogCheck(path, onBlock, context).Run(summary); },
        [] { return static_cast<int>(ORVANE_SEAL_UNREADABLE); });
}

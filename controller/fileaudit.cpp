#include "fileaudit.h"

#include <cstdio>
#include <cstring>

#include "fileutil.h"
#include "platform/platform.h"
#include "sha1.h"
#include "textfile.h"

namespace orvane {

namespace {

// Large enough that the digest, not the reads, sets the pace; small enough to
// stay in the CPU's second-level cache.
constexpr size_t kReadBlock = 128 * 1024;

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Fills `date` from the 24-character ctime text ("Thu Aug  9 14:03:07 2012"):
// the month abbreviation at 4..6, the day at 8..9 (a leading space allowed)
// and the year from 20 to the end of the number. A text too short to hold
// them leaves `date` as it was.
void ParseCtimeText(std::string_view text, DateParts& date) {
    if (text.size() < 24) {
        return;
    }
    int day = 0;
    for (size_t i = 8; i < 10; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            day = day * 10 + (text[i] - '0');
        }
    }
    int year = 0;
    for (size_t i = 20; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        year = year * 10 + (text[i] - '0');
    }
    std::memcpy(date.monthName, text.data() + 4, 3);
    date.monthName[3] = '\0';
    date.month = 0;
    for (int m = 0; m < 12; ++m) {
        if (std::strcmp(date.monthName, kMonthNames[m]) == 0) {
            date.month = m + 1;
            break;
        }
    }
    date.day = day;
    date.year = year;
}

}  // namespace

// A read that fails before the end of the file (or no memory for the read
// buffer) counts as a digest that could not be computed (-3): the file was
// opened, but its digest is unknown.
int FileAudit::DigestFile(std::string_view path, String& digest) {
    if (FileOps().FileExists(path) != 0) {
        return -1;
    }
    const int pathLength = static_cast<int>(path.size());
    platform::FileHandle file = platform::OpenFile(path, platform::OpenMode::Read);
    if (file == platform::kInvalidFile) {
        std::printf("sha: unable to open file %.*s\n", pathLength, path.data());
        return -2;
    }
    const CHeapBuffer<unsigned char> buffer = TakeFromCHeap<unsigned char>(kReadBlock);
    Sha1 sha;
    bool readFailed = buffer == nullptr;
    while (!readFailed) {
        int64_t n = platform::ReadFile(file, buffer.get(), kReadBlock);
        if (n <= 0) {
            readFailed = n < 0;
            break;
        }
        sha.Input(buffer.get(), static_cast<size_t>(n));
    }
    platform::CloseFile(file);

    uint32_t words[5];
    if (readFailed || !sha.Result(words)) {
        std::printf("sha: could not compute message digest for %.*s\n", pathLength, path.data());
        return -3;
    }
    char text[kSha1TextSize];
    Sha1Text(words, text);
    digest = text;
    return 0;
}

namespace {

// Copies a file into a text-mode target in large blocks: every LF that does
// not follow a CR becomes CR LF, CR LF stays, a lone CR stays, as reading it
// line by line and writing each line with its line end would give. The one
// line end that closes the last line (an empty one when the file ended with
// a line end) is written by the caller.
class TextModeCopy {
  public:
    explicit TextModeCopy(TextWriter& out) : out_(out) {}

    void Add(const char* data, size_t size) {
        converted_.clear();
        size_t start = 0;
        for (const char* lf = static_cast<const char*>(std::memchr(data, '\n', size));
             lf != nullptr;
             lf = static_cast<const char*>(std::memchr(lf + 1, '\n', size - (lf + 1 - data)))) {
            size_t at = static_cast<size_t>(lf - data);
            char before = at > 0 ? data[at - 1] : lastByte_;
            if (before != '\r') {
                converted_.append(data + start, at - start);
                converted_ += "\r\n";
                start = at + 1;
            }
        }
        if (size > 0) {
            lastByte_ = data[size - 1];
        }
        if (start == 0) {
            out_.WriteBytes(data, size);
            return;
        }
        converted_.append(data + start, size - start);
        out_.WriteBytes(converted_.data(), converted_.size());
    }

  private:
    TextWriter& out_;
    String converted_;
    char lastByte_ = '\0';
};

const size_t kSealBlock = 1 << 20;

// The signed append: the source's bytes through TextModeCopy, the closing
// line end, the signature line. With `digestIn` the signature carries that
// digest; otherwise the digest of the bytes read is computed on the way and
// returned through `digestOut`.
int AppendSignedPass(std::string_view source, std::string_view target,
                     const std::string_view* digestIn, String* digestOut) {
    if (FileOps().FileExists(source) != 0) {
        return -2;
    }
    // Appending creates the target when it is missing.
    TextWriter out(target, platform::OpenMode::Append);
    if (!out.IsOpen()) {
        return -3;
    }
    platform::FileHandle in = platform::OpenFile(source, platform::OpenMode::Read);
    if (in == platform::kInvalidFile) {
        out.Abandon();
        return -1;
    }
    const CHeapBuffer<char> block = TakeFromCHeap<char>(kSealBlock);
    Sha1 sha;
    TextModeCopy copy(out);
    bool readFailed = block == nullptr;
    while (!readFailed) {
        int64_t n = platform::ReadFile(in, block.get(), kSealBlock);
        if (n <= 0) {
            readFailed = n < 0;
            break;
        }
        if (digestOut != nullptr) {
            sha.Input(reinterpret_cast<const unsigned char*>(block.get()), static_cast<size_t>(n));
        }
        copy.Add(block.get(), static_cast<size_t>(n));
    }
    platform::CloseFile(in);
    String digest;
    if (digestIn != nullptr) {
        digest = *digestIn;
    } else if (!readFailed) {
        uint32_t words[5];
        if (!sha.Result(words)) {
            readFailed = true;
        } else {
            char text[kSha1TextSize];
            Sha1Text(words, text);
            digest = text;
        }
    }
    if (readFailed) {
        out.Abandon();
        return -1;
    }
    out.Write("\n------=");
    out.Write(digest);
    out.Write("--\n");
    // The caller deletes the source after a 0: the seal must be on the disk.
    if (!out.Close(/*durable=*/true)) {
        return -3;
    }
    if (digestOut != nullptr) {
        *digestOut = digest;
    }
    return 0;
}

}  // namespace

int FileAudit::AppendSigned(std::string_view source, std::string_view target,
                            std::string_view digest) {
    return AppendSignedPass(source, target, &digest, nullptr);
}

int FileAudit::SealInto(std::string_view source, std::string_view target, String& digest) {
    return AppendSignedPass(source, target, nullptr, &digest);
}

void FileAudit::GetCurrentDate(DateParts& date) {
    ParseCtimeText(platform::CtimeText(platform::CurrentTime()), date);
}

void FileAudit::GetFileDate(std::string_view path, DateParts& date) {
    platform::EntryInfo info;
    if (!platform::FindEntry(path, &info)) {
        return;
    }
    ParseCtimeText(platform::CtimeText(info.lastWriteTime), date);
}

}  // namespace orvane

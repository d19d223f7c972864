#include "fileaudit.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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
void ParseCtimeText(const std::string& text, DateParts& date) {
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
int FileAudit::DigestFile(std::string path, std::string& digest) {
    if (FileOps().FileExists(path) != 0) {
        return -1;
    }
    platform::FileHandle file = platform::OpenFile(path, platform::OpenMode::Read);
    if (file == platform::kInvalidFile) {
        std::printf("sha: unable to open file %s\n", path.c_str());
        return -2;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadBlock]);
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
        std::printf("sha: could not compute message digest for %s\n", path.c_str());
        return -3;
    }
    char text[48];
    std::snprintf(text, sizeof(text), "%08X %08X %08X %08X %08X", words[0], words[1], words[2],
                  words[3], words[4]);
    digest = text;
    return 0;
}

// Codes: 0 the source's lines and the signature line are all on disk; -2 no
// entry of the source's name; -3 the target cannot be created, opened or
// fully written; -1 the source cannot be opened or read to its end. After -1
// the target may hold part of the source without a signature line.
int FileAudit::AppendSigned(std::string source, std::string target, std::string digest) {
    if (FileOps().FileExists(source) != 0) {
        return -2;
    }
    // Appending creates the target when it is missing.
    TextWriter out(target, platform::OpenMode::Append);
    if (!out.IsOpen()) {
        return -3;
    }
    // No stop at 0x1A: the running log is copied whole.
    LineReader in(source, /*stopAtCtrlZ=*/false);
    if (!in.IsOpen()) {
        return -1;
    }
    // A source ending with a line end yields a last, empty line, which is
    // copied as an empty line before the signature.
    std::string line;
    while (in.ReadLine(&line)) {
        out.WriteLine(line);
    }
    if (in.Failed()) {
        out.Close();
        return -1;
    }
    out.WriteLine("------=" + digest + "--");
    // The caller deletes the source after a 0: the seal must be on the disk.
    return out.Close(/*durable=*/true) ? 0 : -3;
}

void FileAudit::GetCurrentDate(DateParts& date) {
    ParseCtimeText(platform::CtimeText(platform::CurrentTime()), date);
}

void FileAudit::GetFileDate(std::string path, DateParts& date) {
    platform::EntryInfo info;
    if (!platform::FindEntry(path, &info)) {
        return;
    }
    ParseCtimeText(platform::CtimeText(info.lastWriteTime), date);
}

}  // namespace orvane

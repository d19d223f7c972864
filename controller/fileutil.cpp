/*
 * Helpers for path joining, folder creation, timestamped names and text cuts, plus file existence,
 * size, copy and move, all built on the platform layer. SubString and MakeTimestampName write into
 * two file-level buffers shared by every FileUtil object, so each result lasts only until the next
 * call. CopyFileBlocks and MoveFileSafely both copy through platform::CopyFileData and confirm the
 * result by comparing sizes. MoveToFreeName calls MoveFileSafely repeatedly, trying numbered names
 * while the target is taken.
 */
#include "fileutil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace orvane {

namespace {
// One buffer for the whole process, not one per object: every FileUtil's MakeTimestampName result
// lives here.
char g_nameBuffer[FileUtil::kNameBufferSize];
char g_cutBuffer[FileUtil::kCutBufferSize];
}  // namespace

String JoinPath(std::string_view folder, std::string_view name) {
    String path;
    // Reserves the exact final length: the folder, one separator and the name.
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(1, platform::kPathSeparator).append(name);
    return path;
}

void FileUtil::CreateFolderIfMissing(std::string_view path) {
    // Any entry of that name, file or folder, counts as present, so an existing file of that name
    // also prevents the creation.
    if (!platform::FindEntry(path, nullptr)) {
        platform::CreateFolder(path);
    }
}

const char* FileUtil::MakeTimestampName() {
    std::srand(static_cast<unsigned>(platform::CurrentTime()));
    platform::CalendarTime utc;
    platform::UtcCalendar(platform::CurrentTime(), &utc);
    // Five digits at most, as with a generator whose largest value is 32767.
    int random = std::rand() & 0x7FFF;
    // The field widths give 4 + 5×2 + 5 = 19 digits; a random part of 42, for example, prints as
    // 00042.
    std::snprintf(g_nameBuffer, sizeof(g_nameBuffer), "%04d%02d%02d%02d%02d%02d%05d", utc.year,
                  utc.month, utc.day, utc.hour, utc.minute, utc.second, random);
    return g_nameBuffer;
}

const char* FileUtil::SubString(const char* text, int position, int count) {
    // Cleared first, so that each early return yields the empty text.
    g_cutBuffer[0] = '\0';
    if (text == nullptr || position < 0 || count <= 0) {
        return g_cutBuffer;
    }
    size_t length = std::strlen(text);
    if (static_cast<size_t>(position) >= length) {
        return g_cutBuffer;
    }
    // Example: "abcdef", position 2, count 10 gives take = min(10, 6 − 2) = 4, so the result is
    // "cdef".
    size_t take = std::min(static_cast<size_t>(count), length - static_cast<size_t>(position));
    // Caps the cut at 419 characters, leaving room for the terminator in the 420-byte buffer.
    take = std::min(take, sizeof(g_cutBuffer) - 1);
    std::memcpy(g_cutBuffer, text + position, take);
    g_cutBuffer[take] = '\0';
    return g_cutBuffer;
}

int FileUtil::LastBackslash(const char* text) {
    const char* last = text == nullptr ? nullptr : std::strrchr(text, '\\');
    // The offset of the pointer from the start is the index: for a\b\c it is 3. A null text, like
    // text without a backslash, gives -1.
    return last == nullptr ? -1 : static_cast<int>(last - text);
}

int FileOps::FileExists(std::string_view path) {
    // Found maps to 0 and not found to -1, so callers test against 0.
    return platform::FindEntry(path, nullptr) ? 0 : -1;
}

int64_t FileOps::FileSize(std::string_view path) {
    platform::EntryInfo info;
    if (!platform::FindEntry(path, &info)) {
        return -1;
    }
    return static_cast<int64_t>(info.size);
}

// The last two parameters are unnamed and unused. The order of the checks decides the code: a
// missing source gives -3 before the target is touched, then -2, then -1.
int FileOps::CopyFileBlocks(std::string_view source, std::string_view target, int, int) {
    int64_t sourceSize = FileSize(source);
    if (sourceSize < 0) {
        return -3;
    }
    platform::FileHandle out = platform::OpenFile(target, platform::OpenMode::CreateTruncate);
    if (out == platform::kInvalidFile) {
        return -2;
    }
    platform::FileHandle in = platform::OpenFile(source, platform::OpenMode::Read);
    if (in == platform::kInvalidFile) {
        platform::CloseFile(out);
        return -1;
    }
    int64_t copied = platform::CopyFileData(in, out);
    platform::CloseFile(in);
    // The close result is kept because a failed close counts as a failed copy.
    bool closed = platform::CloseFile(out);
    int64_t targetSize = FileSize(target);
    if (targetSize < 0) {
        return -4;
    }
    // Success needs all three: a non-negative copy count, a successful close and equal sizes.
    return (copied >= 0 && closed && targetSize == sourceSize) ? 0 : -1;
}

MoveResult MoveFileSafely(std::string_view source, std::string_view target) {
    platform::EntryInfo info;
    // A folder of that name counts as no source.
    if (!platform::FindEntry(source, &info) || info.isFolder) {
        return MoveResult::kNoSource;
    }
    platform::FileHandle in = platform::OpenFile(source, platform::OpenMode::Read);
    if (in == platform::kInvalidFile) {
        return MoveResult::kFailed;
    }
    // CreateNew refuses an existing name, so an existing file is never overwritten.
    platform::FileHandle out = platform::OpenFile(target, platform::OpenMode::CreateNew);
    if (out == platform::kInvalidFile) {
        platform::CloseFile(in);
        // Checks why the creation failed. An existing entry gives kTargetTaken, which tells
        // MoveToFreeName to try the next name.
        return platform::FindEntry(target, nullptr) ? MoveResult::kTargetTaken
                                                    : MoveResult::kFailed;
    }
    int64_t copied = platform::CopyFileData(in, out);
    bool complete = copied >= 0 && static_cast<uint64_t>(copied) == info.size;
    // SyncFile and CloseFile stand first in their && so that they run even after an earlier
    // failure.
    complete = platform::SyncFile(out) && complete;
    complete = platform::CloseFile(out) && complete;
    platform::CloseFile(in);
    platform::EntryInfo written;
    complete = complete && platform::FindEntry(target, &written) && written.size == info.size;
    if (!complete) {
        // This call created the target, so removing it discards only its own partial copy.
        platform::RemoveFile(target);
        return MoveResult::kFailed;
    }
    // The source is deleted only after the target has been verified.
    return platform::RemoveFile(source) ? MoveResult::kMoved : MoveResult::kSourceKept;
}

MoveResult MoveToFreeName(std::string_view source, std::string_view stem,
                          std::string_view extension, size_t maxName, String* target) {
    // Example: stem log with extension .txt tries log.txt, then log_1.txt, log_2.txt and so on,
    // until a move does not find the name taken or the name exceeds maxName.
    for (int n = 0;; ++n) {
        String candidate(stem);
        if (n > 0) {
            candidate.append("_").append(Decimal(n));
        }
        candidate.append(extension);
        if (candidate.size() > maxName) {
            return MoveResult::kFailed;
        }
        MoveResult result = MoveFileSafely(source, candidate);
        // Any result except kTargetTaken ends the search, kNoSource and kFailed included, and the
        // name tried is reported.
        if (result != MoveResult::kTargetTaken) {
            *target = candidate;
            return result;
        }
    }
}

}  // namespace orvane

// Small stateless helpers: folders, timestamped names, text cuts (FileUtil)
// and file existence, size and copy (FileOps).
//
// MakeTimestampName and SubString return shared buffers that the next call
// overwrites: copy the text at once. Call them from one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "trackedmemory.h"

namespace orvane {

// Joins a folder and a name with the platform's separator (no test for a
// separator already at the end of the folder).
String JoinPath(std::string_view folder, std::string_view name);

class FileUtil : public TrackedObject {
  public:
    static constexpr size_t kNameBufferSize = 512;
    static constexpr size_t kCutBufferSize = 420;

    FileUtil() = default;
    virtual ~FileUtil() = default;

    // Creates the folder (one level) when nothing of that name exists; a
    // failure is not reported.
    void CreateFolderIfMissing(std::string_view path);
    // 19 digits: UTC year, month, day, hour, minute, second and a
    // pseudo-random number of five digits. Unique only across seconds.
    const char* MakeTimestampName();
    // At most `count` characters of `text` from index `position`; the empty
    // text for a count of 0 or less or a position past the end.
    const char* SubString(const char* text, int position, int count);
    // Index of the last backslash, -1 when there is none.
    int LastBackslash(const char* text);
};

class FileOps : public TrackedObject {
  public:
    FileOps() = default;
    virtual ~FileOps() = default;

    // 0 when an entry of that name (file or folder, wildcards allowed) exists, -1 otherwise.
    int FileExists(std::string_view path);
    // Size in bytes, -1 when there is no entry.
    int64_t FileSize(std::string_view path);
    // Copies `source` to `target` (created or truncated). 0 when the target
    // then has the source's size; -1 source unreadable or sizes differ;
    // -2 target cannot be created; -3 no source; -4 no target afterwards.
    // The block size and flag are kept for callers; the copy itself uses the
    // system's fastest path.
    int CopyFileBlocks(std::string_view source, std::string_view target, int blockSize, int flag);
};

// How the system moves a file between folders: the bytes are copied into a
// target created exclusively (never over a file that exists, nor into one
// that another process may be writing), made durable, checked against the
// source's size, and only then is the source deleted. A copy that fails
// removes what it created, so a failed move leaves the source as it was and
// no partial target.
enum class MoveResult {
    kMoved,
    kSourceKept,   // the target is complete, but the source could not be deleted
    kNoSource,     // nothing to move
    kTargetTaken,  // something of the target's name exists already
    kFailed,       // the target could not be created or written: nothing changed
};
MoveResult MoveFileSafely(std::string_view source, std::string_view target);

// True when the moved file is complete at its target.
inline bool Stored(MoveResult result) {
    return result == MoveResult::kMoved || result == MoveResult::kSourceKept;
}

// Moves `source` to "<stem><extension>", or to the first free
// "<stem>_N<extension>" when that name is taken: a stored file is never
// replaced. `target` receives the name used. Names longer than `maxName`
// bytes count as a failed move.
MoveResult MoveToFreeName(std::string_view source, std::string_view stem,
                          std::string_view extension, size_t maxName, String* target);

}  // namespace orvane

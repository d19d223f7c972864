// The controller's one seam to the operating system.
//
// Everything the controller needs from the system (directory search, folders,
// files, time, outside modules, the registry, code-page conversion) is declared
// here and implemented once per platform (posix/, windows/). No other file of
// the controller includes a system header. All functions are safe to call from
// one thread at a time; the extra module folder is process-wide state.
//
// Every file operation passes the fault hook of shared/faulthook.h first
// (fileops.cpp), so that tests can make any of them fail on purpose; the
// platform files implement the plain operations (os.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trackedmemory.h"

namespace orvane {
namespace platform {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// True where the C library's text mode already writes CR LF (Windows); the
// controller adds the CR itself elsewhere, so that text files are the same
// bytes on every platform.
#ifdef _WIN32
constexpr bool kTextModeWritesCrLf = true;
#else
constexpr bool kTextModeWritesCrLf = false;
#endif

// True when `path` names a place without reference to the working folder.
bool IsAbsolutePath(std::string_view path);

// ---------------------------------------------------------------------------
// One-entry directory search, as the Windows find-first search does it: the
// last path component may hold the wildcards '*' and '?' (no character
// classes); the first entry that fits is reported.
struct EntryInfo {
    bool isFolder = false;
    uint64_t size = 0;          // bytes; 64-bit, so files of 4 GiB and more are measured whole
    int64_t lastWriteTime = 0;  // seconds since 1970-01-01 UTC
};

// True when an entry (file or folder) fits `pattern`; fills `info` when given.
bool FindEntry(std::string_view pattern, EntryInfo* info);

// ---------------------------------------------------------------------------
// Folders and names.
bool CreateFolder(std::string_view path);  // one level; the parent must exist
bool RemoveFile(std::string_view path);
// Rename that never replaces an existing target (as MoveFile does on Windows).
bool RenameNoReplace(std::string_view from, std::string_view to);
// Rename that replaces the target atomically; used for atomic saves.
bool RenameReplace(std::string_view from, std::string_view to);
// Sets a file's last-write time (seconds since 1970 UTC).
bool SetLastWriteTime(std::string_view path, int64_t time);

// ---------------------------------------------------------------------------
// Raw file access. A handle is owned by whoever opened it; see ScopedFile.
using FileHandle = intptr_t;
constexpr FileHandle kInvalidFile = -1;

enum class OpenMode {
    Read,            // existing file, reading
    CreateTruncate,  // create or truncate, writing
    Append,          // create when missing, every write goes to the end
    CreateNew,       // create, writing; fails when anything of that name exists
};

FileHandle OpenFile(std::string_view path, OpenMode mode);
// Reads up to `count` bytes; returns the number read (0 at the end), -1 on error.
int64_t ReadFile(FileHandle file, void* buffer, size_t count);
// Writes all `count` bytes; false when any could not be written.
bool WriteFile(FileHandle file, const void* buffer, size_t count);
bool SyncFile(FileHandle file);
// Closes the handle in every case; false when the system reported a failure
// (on some file systems the last write errors show only here).
bool CloseFile(FileHandle file);
// The length in bytes of an open file, -1 on error.
int64_t FileLength(FileHandle file);
// Cuts the file at `path` to `size` bytes (never longer than it is).
bool TruncateFile(std::string_view path, uint64_t size);
// Copies everything from the current position of `source` to its end into
// `target`, with the kernel's copy where there is one. Returns the number of
// bytes copied, or -1 on error.
int64_t CopyFileData(FileHandle source, FileHandle target);

// Writes `bytes` to `path` so that the file is either fully replaced or left
// as it was: a uniquely named temporary in the same folder, flushed to disk and
// renamed over the target, keeping the target's permissions.
bool WriteFileAtomically(std::string_view path, std::string_view bytes);

// Advisory locks between processes on the whole of an open file (for
// instance a lock file opened with OpenMode::Append). A lock goes with its
// handle: closing the handle, or the end of the process, releases it.
enum class LockMode { Shared, Exclusive };
// Waits at most `waitMilliseconds` (0: not at all) while another process
// holds a conflicting lock; false when the lock was not obtained.
bool LockFile(FileHandle file, LockMode mode, int waitMilliseconds);
bool UnlockFile(FileHandle file);

// ---------------------------------------------------------------------------
// Time.
struct CalendarTime {
    int year = 0;   // four digits
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int weekday = 0;  // 0 = Sunday
};

int64_t CurrentTime();  // seconds since 1970-01-01 UTC
bool UtcCalendar(int64_t time, CalendarTime* out);
bool LocalCalendar(int64_t time, CalendarTime* out);
// The 24-character text of the standard ctime function (local time), without
// its line end, e.g. "Thu Aug  9 14:03:07 2012".
String CtimeText(int64_t time);

// ---------------------------------------------------------------------------
// Outside modules, loaded by bare name ("qemo_common"). On Windows that is
// name.dll through the system search order (with the extra folder set by
// SetDllDirectory); elsewhere libname.so, tried first in the extra folder and
// then through the dynamic loader's own search.
using ModuleHandle = void*;

ModuleHandle LoadModule(std::string_view bareName);
void* FindSymbol(ModuleHandle module, const char* name);
void UnloadModule(ModuleHandle module);
// Process-wide extra folder searched first for modules; empty clears it.
void SetExtraModuleFolder(std::string_view folder);
String ExtraModuleFolder();

// ---------------------------------------------------------------------------
// Registry (classes root). Without a registry every lookup reports "not found".

// Maps a ProgID to its class identifier in the registry's brace form
// ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}").
bool ClassIdFromProgId(std::u16string_view progId, String* classIdText);
// Reads the default value of a key below the classes root, opened for reading
// only, into `buffer` of `size` bytes (terminator included). Tells a key that
// could not be opened from one whose value could not be read (missing, or
// too long for the buffer); the buffer holds the empty text unless Read.
enum class ClassesRootRead { Read, KeyNotOpened, ValueNotRead };
ClassesRootRead ReadClassesRootDefault(std::string_view keyName, char* buffer, uint32_t size);

// ---------------------------------------------------------------------------
// Text conversion between the ANSI code page and UTF-16: the system's code page
// on Windows (Windows-1252 on Western systems), Windows-1252 elsewhere.
U16String AnsiToUtf16(std::string_view text);
String Utf16ToAnsi(std::u16string_view text);

// ---------------------------------------------------------------------------
// A text with its terminator, as the system's calls take it: short texts are
// copied onto the stack, longer ones into a tracked string. Not copyable.
class Terminated {
  public:
    explicit Terminated(std::string_view text) {
        if (text.size() < sizeof(local_)) {
            text.copy(local_, text.size());
            local_[text.size()] = '\0';
            text_ = local_;
        } else {
            long_.assign(text);
            text_ = long_.c_str();
        }
    }
    Terminated(const Terminated&) = delete;
    Terminated& operator=(const Terminated&) = delete;

    const char* c_str() const { return text_; }

  private:
    char local_[512];
    String long_;
    const char* text_;
};

}  // namespace platform
}  // namespace orvane

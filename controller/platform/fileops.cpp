// The file operations of the platform layer: each passes the fault hook,
// then the system's own operation (os.h). The atomic save is built here from
// those operations, so that a test can fail each of its steps.
#include <atomic>

#include "faulthook.h"
#include "os.h"
#include "platform.h"

namespace orvane {
namespace platform {

namespace {

bool Fault(int operation, const char* path = "") {
    return shared::FaultInjected(operation, path);
}

// Cuts at the last separator (either slash on Windows): "logs/a.txt" gives "logs" and "a.txt",
// "a.txt" gives "." and "a.txt", "/a.txt" gives "/" and "a.txt". A path that ends in a separator
// gives an empty name.
void SplitFolder(std::string_view path, std::string_view* folder, std::string_view* name) {
    size_t cut = path.find_last_of(kPathSeparator == '/' ? "/" : "\\/");
    if (cut == std::string_view::npos) {
        *folder = ".";
        *name = path;
        return;
    }
    // "/name", "\name" and "C:\name": keep the separator, it names the root.
    bool root = cut == 0 || (kPathSeparator == '\\' && cut == 2 && path[1] == ':');
    *folder = path.substr(0, root ? cut + 1 : cut);
    *name = path.substr(cut + 1);
}

}  // namespace

// The view need not end in a terminator, so it is copied into one before the hook and the system
// see it.
bool FindEntry(std::string_view pattern, EntryInfo* info) {
    const Terminated text(pattern);
    return !Fault(ORVANE_FILE_FIND, text.c_str()) && os::FindEntry(text.c_str(), info);
}

bool CreateFolder(std::string_view path) {
    const Terminated text(path);
    return !Fault(ORVANE_FILE_CREATE_FOLDER, text.c_str()) && os::CreateFolder(text.c_str());
}

bool RemoveFile(std::string_view path) {
    const Terminated text(path);
    return !Fault(ORVANE_FILE_REMOVE, text.c_str()) && os::RemoveFile(text.c_str());
}

// The hook is given the target path, so a test can fail a rename by where it goes.
bool RenameNoReplace(std::string_view from, std::string_view to) {
    const Terminated source(from);
    const Terminated target(to);
    return !Fault(ORVANE_FILE_RENAME, target.c_str()) &&
           os::RenameNoReplace(source.c_str(), target.c_str());
}

bool RenameReplace(std::string_view from, std::string_view to) {
    const Terminated source(from);
    const Terminated target(to);
    return !Fault(ORVANE_FILE_RENAME, target.c_str()) &&
           os::RenameReplace(source.c_str(), target.c_str());
}

// Goes to the system directly; no fault hook stands in front of it.
bool SetLastWriteTime(std::string_view path, int64_t time) {
    return os::SetLastWriteTime(Terminated(path).c_str(), time);
}

FileHandle OpenFile(std::string_view path, OpenMode mode) {
    const Terminated text(path);
    return Fault(ORVANE_FILE_OPEN, text.c_str()) ? kInvalidFile : os::OpenFile(text.c_str(), mode);
}

int64_t ReadFile(FileHandle file, void* buffer, size_t count) {
    return Fault(ORVANE_FILE_READ) ? -1 : os::ReadFile(file, buffer, count);
}

bool WriteFile(FileHandle file, const void* buffer, size_t count) {
    return !Fault(ORVANE_FILE_WRITE) && os::WriteFile(file, buffer, count);
}

bool SyncFile(FileHandle file) {
    return !Fault(ORVANE_FILE_SYNC) && os::SyncFile(file);
}

bool CloseFile(FileHandle file) {
    // The handle goes in any case; only the outcome is made a failure.
    bool closed = os::CloseFile(file);
    return !Fault(ORVANE_FILE_CLOSE) && closed;
}

int64_t FileLength(FileHandle file) {
    return os::FileLength(file);
}

bool TruncateFile(std::string_view path, uint64_t size) {
    const Terminated text(path);
    return !Fault(ORVANE_FILE_TRUNCATE, text.c_str()) && os::TruncateFile(text.c_str(), size);
}

// Both the read and the write hook are asked before any byte moves, so either one fails the whole
// copy.
int64_t CopyFileData(FileHandle source, FileHandle target) {
    if (Fault(ORVANE_FILE_READ) || Fault(ORVANE_FILE_WRITE)) {
        return -1;
    }
    return os::CopyFileData(source, target);
}

// The temporary is named after the target, the process and a per-process counter: saving
// "cfg/a.ini" from process 42 with the counter at 7 tries "cfg/.a.ini.42.7.tmp" first.
bool WriteFileAtomically(std::string_view path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::string_view folder;
    std::string_view name;
    SplitFolder(path, &folder, &name);
    String prefix(folder);
    // The folder is never empty; a root such as "/" already ends in the separator and gets none
    // added.
    if (folder.back() != kPathSeparator) {
        prefix += kPathSeparator;
    }
    prefix.append(".").append(name).append(".").append(Decimal(os::ProcessId())).append(".");
    String temp;
    FileHandle file = kInvalidFile;
    // A name left by a crashed save of another process is skipped, never reused.
    for (int attempt = 0; attempt < 100 && file == kInvalidFile; ++attempt) {
        temp = prefix;
        temp.append(Decimal(counter++)).append(".tmp");
        file = OpenFile(temp, OpenMode::CreateNew);
        // The open failed, but no entry of that name exists, so the cause was not a taken name and
        // further names would not help.
        if (file == kInvalidFile && !FindEntry(temp, nullptr)) {
            return false;
        }
    }
    if (file == kInvalidFile) {
        return false;
    }
    bool ok = WriteFile(file, bytes.data(), bytes.size()) && SyncFile(file);
    // CloseFile runs first, so the handle is closed even after a failed write or sync.
    ok = CloseFile(file) && ok;
    // The temporary gets its permissions before the rename, so the target never shows with other
    // ones. Any failure leaves the target untouched and removes the temporary.
    ok = ok && os::CopyPermissions(Terminated(path).c_str(), temp.c_str()) &&
         RenameReplace(temp, path);
    if (!ok) {
        RemoveFile(temp);
        return false;
    }
    // The folder is synced only after the rename succeeded, so that the new name survives a crash.
    os::SyncFolder(Terminated(folder).c_str());
    return true;
}

// Polls every 10 ms. A wait of 25 tries after 0, 10, 20 and 30 ms of sleep and gives up after the
// fourth try; a wait of 0 makes one try and never sleeps.
bool LockFile(FileHandle file, LockMode mode, int waitMilliseconds) {
    if (Fault(ORVANE_FILE_LOCK)) {
        return false;
    }
    const int kStep = 10;
    for (int waited = 0;; waited += kStep) {
        if (os::TryLockFile(file, mode)) {
            return true;
        }
        if (waited >= waitMilliseconds) {
            return false;
        }
        os::SleepMilliseconds(kStep);
    }
}

bool UnlockFile(FileHandle file) {
    return os::UnlockFile(file);
}

}  // namespace platform
}  // namespace orvane

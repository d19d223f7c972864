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

bool Fault(int operation, const std::string& path = std::string()) {
    return shared::FaultInjected(operation, path.c_str());
}

void SplitFolder(const std::string& path, std::string* folder, std::string* name) {
    size_t cut = path.find_last_of(kPathSeparator == '/' ? "/" : "\\/");
    if (cut == std::string::npos) {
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

bool FindEntry(const std::string& pattern, EntryInfo* info) {
    return !Fault(ORVANE_FILE_FIND, pattern) && os::FindEntry(pattern, info);
}

bool CreateFolder(const std::string& path) {
    return !Fault(ORVANE_FILE_CREATE_FOLDER, path) && os::CreateFolder(path);
}

bool RemoveFile(const std::string& path) {
    return !Fault(ORVANE_FILE_REMOVE, path) && os::RemoveFile(path);
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    return !Fault(ORVANE_FILE_RENAME, to) && os::RenameNoReplace(from, to);
}

bool RenameReplace(const std::string& from, const std::string& to) {
    return !Fault(ORVANE_FILE_RENAME, to) && os::RenameReplace(from, to);
}

bool SetLastWriteTime(const std::string& path, int64_t time) {
    return os::SetLastWriteTime(path, time);
}

FileHandle OpenFile(const std::string& path, OpenMode mode) {
    return Fault(ORVANE_FILE_OPEN, path) ? kInvalidFile : os::OpenFile(path, mode);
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

bool TruncateFile(const std::string& path, uint64_t size) {
    return !Fault(ORVANE_FILE_TRUNCATE, path) && os::TruncateFile(path, size);
}

int64_t CopyFileData(FileHandle source, FileHandle target) {
    if (Fault(ORVANE_FILE_READ) || Fault(ORVANE_FILE_WRITE)) {
        return -1;
    }
    return os::CopyFileData(source, target);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    static std::atomic<unsigned> counter{0};
    std::string folder;
    std::string name;
    SplitFolder(path, &folder, &name);
    const std::string prefix =
        (folder.back() == kPathSeparator ? folder : folder + kPathSeparator) + "." + name + "." +
        std::to_string(os::ProcessId()) + ".";
    std::string temp;
    FileHandle file = kInvalidFile;
    // A name left by a crashed save of another process is skipped, never reused.
    for (int attempt = 0; attempt < 100 && file == kInvalidFile; ++attempt) {
        temp = prefix + std::to_string(counter++) + ".tmp";
        file = OpenFile(temp, OpenMode::CreateNew);
        if (file == kInvalidFile && !FindEntry(temp, nullptr)) {
            return false;
        }
    }
    if (file == kInvalidFile) {
        return false;
    }
    bool ok = WriteFile(file, bytes.data(), bytes.size()) && SyncFile(file);
    ok = CloseFile(file) && ok;
    ok = ok && os::CopyPermissions(path, temp) && RenameReplace(temp, path);
    if (!ok) {
        RemoveFile(temp);
        return false;
    }
    os::SyncFolder(folder);
    return true;
}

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

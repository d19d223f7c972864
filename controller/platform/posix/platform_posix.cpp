// POSIX implementation of the platform layer (Linux first).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "../buffercopy.h"
#include "../calendar.h"
#include "../os.h"
#include "../platform.h"
#include "../wildcard.h"

namespace orvane {
namespace platform {
namespace {

// Process-wide: SetExtraModuleFolder sets it and LoadModule reads it. When it is empty, no folder
// is tried before the loader's own search.
String g_extraModuleFolder;

void SplitFolder(std::string_view path, String* folder, String* name) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        *folder = ".";
        *name = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

// A null `info` is allowed, for callers that only ask whether an entry exists. Only whole seconds
// of the modification time are kept.
void FillInfo(const struct stat& st, EntryInfo* info) {
    if (info == nullptr) {
        return;
    }
    info->isFolder = S_ISDIR(st.st_mode);
    info->size = static_cast<uint64_t>(st.st_size);
    info->lastWriteTime = static_cast<int64_t>(st.st_mtim.tv_sec);
}

int FileDescriptor(FileHandle file) {
    return static_cast<int>(file);
}

// The file names of every object loaded into the process.
Vector<String> LoadedObjects() {
    // Sorted, so that KeepDependencies can look names up with a binary search.
    Vector<String> names;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            static_cast<Vector<String>*>(data)->push_back(
                info->dlpi_name == nullptr ? "" : info->dlpi_name);
            return 0;
        },
        &names);
    std::sort(names.begin(), names.end());
    return names;
}

// A module is unloaded after every call, so that its file may be replaced
// while the host runs; what it depends on (libcurl and the thirty libraries
// behind it, for the SOAP client) need not leave with it. The objects that
// loading `module` brought into the process, the module itself excepted,
// stay for the life of the process.
void KeepDependencies(void* module, const Vector<String>& before) {
    // The module's own file name is looked up so that only the objects it brought along are
    // pinned, never the module itself.
    struct link_map* self = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &self) != 0 || self == nullptr) {
        return;
    }
    const String own = self->l_name == nullptr ? "" : self->l_name;
    for (const String& name : LoadedObjects()) {
        // Objects without a file name are skipped, and so are those loaded before this load began.
        if (name.empty() || name == own || std::binary_search(before.begin(), before.end(), name)) {
            continue;
        }
        // RTLD_NOLOAD only finds an object that is already loaded and never loads one.
        // RTLD_NODELETE marks it never to be unloaded, and the reference this adds is given back
        // at once.
        if (void* pinned = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) {
            dlclose(pinned);  // the object stays: it is marked never to be unloaded
        }
    }
}

}  // namespace

bool IsAbsolutePath(std::string_view path) {
    return !path.empty() && path[0] == '/';
}

namespace os {

// Without wildcards the pattern is looked up directly. With them the folder is read, and the first
// entry whose name fits is reported, in the file system's own order; "." and ".." never fit.
bool FindEntry(const char* pattern, EntryInfo* info) {
    if (pattern[0] == '\0') {
        return false;
    }
    String folder;
    String name;
    SplitFolder(pattern, &folder, &name);
    struct stat st;
    if (!HasWildcards(name)) {
        // A pattern that ends in '/' names no entry and fails.
        if (name.empty() || stat(pattern, &st) != 0) {
            return false;
        }
        FillInfo(st, info);
        return true;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        if (WildcardMatch(name.c_str(), entry->d_name) &&
            fstatat(dirfd(dir), entry->d_name, &st, 0) == 0) {
            FillInfo(st, info);
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool CreateFolder(const char* path) {
    return mkdir(path, 0777) == 0;
}

bool RemoveFile(const char* path) {
    return unlink(path) == 0;
}

bool RenameNoReplace(const char* from, const char* to) {
#ifdef SYS_renameat2
    // RENAME_NOREPLACE (1): the kernel refuses atomically when the target exists.
    long rc = syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1U);
    // Success needs nothing more here.
    if (rc == 0) {
        return true;
    }
    // ENOSYS (the kernel lacks the call) and EINVAL (as when the file system lacks the flag) go on
    // to the link. Any other error, such as an existing target, is final.
    if (errno != ENOSYS && errno != EINVAL) {
        return false;
    }
#endif
    // File systems without the no-replace flag: a hard link fails when the
    // target exists, and never replaces it.
    if (link(from, to) != 0) {
        return false;
    }
    // The link has made the new name, and removing the old one completes the move. If that removal
    // fails, both names remain and false is returned.
    return unlink(from) == 0;
}

bool RenameReplace(const char* from, const char* to) {
    return rename(from, to) == 0;
}

bool SetLastWriteTime(const char* path, int64_t time) {
    // UTIME_OMIT leaves the access time as it is. Only the modification time is set, following
    // symbolic links.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(time);
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

FileHandle OpenFile(const char* path, OpenMode mode) {
    // O_CLOEXEC keeps the descriptor from passing to programs the process starts.
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::CreateTruncate:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::Append:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
        case OpenMode::CreateNew:
            flags |= O_WRONLY | O_CREAT | O_EXCL;
            break;
    }
    int fd;
    do {
        // New files get 0666 less the umask. An interrupted open is tried again.
        fd = open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    // On POSIX a folder opens for reading. Here it is refused, as the Windows open refuses it.
    if (fd >= 0 && mode == OpenMode::Read) {
        struct stat st;
        if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            close(fd);
            return kInvalidFile;
        }
    }
    return fd < 0 ? kInvalidFile : static_cast<FileHandle>(fd);
}

int64_t ReadFile(FileHandle file, void* buffer, size_t count) {
    ssize_t n;
    do {
        // Interrupted reads are retried; 0 means end of file and -1 any other error.
        n = read(FileDescriptor(file), buffer, count);
    } while (n < 0 && errno == EINTR);
    return static_cast<int64_t>(n);
}

bool WriteFile(FileHandle file, const void* buffer, size_t count) {
    const char* bytes = static_cast<const char*>(buffer);
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped until all
    // are written.
    while (count > 0) {
        ssize_t n = write(FileDescriptor(file), bytes, count);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool SyncFile(FileHandle file) {
    return fsync(FileDescriptor(file)) == 0;
}

bool CloseFile(FileHandle file) {
    return close(FileDescriptor(file)) == 0;
}

int64_t CopyFileData(FileHandle source, FileHandle target) {
#ifdef SYS_copy_file_range
    int in = FileDescriptor(source);
    int out = FileDescriptor(target);
    int64_t total = 0;
    for (;;) {
        // Null offsets make the call use and advance both files' own positions. Each call moves at
        // most 1 GiB.
        ssize_t n = syscall(SYS_copy_file_range, in, nullptr, out, nullptr, size_t{1} << 30, 0U);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n == 0) {
            return total;
        }
        if (errno == EINTR) {
            continue;
        }
        // Not offered between these files: copy through a buffer instead.
        if (total == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                           errno == EOPNOTSUPP || errno == EBADF)) {
            // Reached only before the first byte has moved, so the buffer copy below starts from
            // the same positions and repeats nothing.
            break;
        }
        return -1;
    }
#endif
    return CopyThroughBuffer(source, target);
}

int64_t FileLength(FileHandle file) {
    struct stat st;
    return fstat(FileDescriptor(file), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool TruncateFile(const char* path, uint64_t size) {
    struct stat st;
    // Refuses to grow the file: a size above its current length fails before anything changes.
    if (stat(path, &st) != 0 || static_cast<uint64_t>(st.st_size) < size) {
        return false;
    }
    return truncate(path, static_cast<off_t>(size)) == 0;
}

bool TryLockFile(FileHandle file, LockMode mode) {
    // flock locks belong to the open file, so two objects of one process on
    // one lock file see each other too; the kernel drops them with the file.
    int operation = (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    do {
        // LOCK_NB makes the call fail at once instead of waiting; LockFile does the waiting.
        rc = flock(FileDescriptor(file), operation);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool UnlockFile(FileHandle file) {
    return flock(FileDescriptor(file), LOCK_UN) == 0;
}

void SleepMilliseconds(int milliseconds) {
    struct timespec delay;
    // 1500 ms becomes 1 s and 500000000 ns.
    delay.tv_sec = milliseconds / 1000;
    delay.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // An interrupted sleep gets its remaining time written back into `delay`, so only the rest is
    // slept.
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

bool CopyPermissions(const char* target, const char* temp) {
    struct stat st;
    mode_t mode;
    if (stat(target, &st) == 0) {
        // 07777 keeps the permission bits together with set-user-ID, set-group-ID and sticky.
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set and then restored at once. A mask
        // of 022 gives 0644, the mode a new file would get.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    return chmod(temp, mode) == 0;
}

void SyncFolder(const char* folder) {
    // Syncing the folder puts the rename's new entry on disk. A failure here changes no result.
    int dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
}

uint64_t ProcessId() {
    return static_cast<uint64_t>(getpid());
}

}  // namespace os

int64_t CurrentTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

bool UtcCalendar(int64_t time, CalendarTime* out) {
    time_t t = static_cast<time_t>(time);
    struct tm tm;
    return gmtime_r(&t, &tm) != nullptr && ToCalendar(tm, out);
}

bool LocalCalendar(int64_t time, CalendarTime* out) {
    time_t t = static_cast<time_t>(time);
    struct tm tm;
    return localtime_r(&t, &tm) != nullptr && ToCalendar(tm, out);
}

String CtimeText(int64_t time) {
    time_t t = static_cast<time_t>(time);
    char text[64];
    if (ctime_r(&t, text) == nullptr) {
        return String();
    }
    return CtimeWithoutLineEnd(text);
}

ModuleHandle LoadModule(std::string_view bareName) {
    if (bareName.empty()) {
        return nullptr;
    }
    String file("lib");
    file.append(bareName).append(".so");
    // The objects loaded before the module, so that KeepDependencies can tell which ones this load
    // added.
    const Vector<String> before = LoadedObjects();
    void* handle = nullptr;
    if (!g_extraModuleFolder.empty()) {
        const String inFolder = g_extraModuleFolder + "/" + file;
        // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at a
        // later call. RTLD_LOCAL keeps the module's symbols away from later loads.
        handle = dlopen(inFolder.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle == nullptr) {
        // A name without a slash: the loader searches LD_LIBRARY_PATH, then
        // the run path of this library ($ORIGIN), then the system folders.
        handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle != nullptr) {
        KeepDependencies(handle, before);
    }
    return handle;
}

void* FindSymbol(ModuleHandle module, const char* name) {
    return module == nullptr ? nullptr : dlsym(module, name);
}

void UnloadModule(ModuleHandle module) {
    if (module != nullptr) {
        dlclose(module);
    }
}

void SetExtraModuleFolder(std::string_view folder) {
    g_extraModuleFolder = folder;
}

String ExtraModuleFolder() {
    return g_extraModuleFolder;
}

// There is no registry here: every ProgID is reported as not found, and the output is left
// untouched.
bool ClassIdFromProgId(std::u16string_view, String*) {
    return false;
}

ClassesRootRead ReadClassesRootDefault(std::string_view, char* buffer, uint32_t size) {
    // The buffer is emptied when it has room, and the key is reported as not opened.
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    return ClassesRootRead::KeyNotOpened;
}

}  // namespace platform
}  // namespace orvane

// Windows implementation of the platform layer (Win32, ANSI entry points).
//
// The only file of the controller that includes Windows headers. Paths are
// byte strings in the ANSI code page and go to the "A" functions unchanged.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <objbase.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "../buffercopy.h"
#include "../calendar.h"
#include "../os.h"
#include "../platform.h"

namespace orvane {
namespace platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

// The module folder the caller asked for; the system keeps its own copy.
String g_extraModuleFolder;

// FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;

int64_t FileTimeToSeconds(const FILETIME& ft) {
    int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    int64_t since1970 = ticks - kTicksFrom1601To1970;
    // Round toward the past, so that times before 1970 land on their second.
    int64_t seconds = since1970 / kTicksPerSecond;
    if (since1970 % kTicksPerSecond < 0) {
        --seconds;
    }
    return seconds;
}

FILETIME SecondsToFileTime(int64_t seconds) {
    uint64_t ticks = static_cast<uint64_t>(seconds * kTicksPerSecond + kTicksFrom1601To1970);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

HANDLE ToHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

// INVALID_HANDLE_VALUE is (HANDLE)-1, so it becomes kInvalidFile unchanged.
FileHandle FromHandle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Every module loaded into the process, sorted.
Vector<HMODULE> LoadedModules() {
    Vector<HMODULE> modules(256);
    for (;;) {
        DWORD needed = 0;
        if (!K32EnumProcessModules(GetCurrentProcess(), modules.data(),
                                   static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed)) {
            return Vector<HMODULE>();
        }
        size_t count = needed / sizeof(HMODULE);
        if (count <= modules.size()) {
            modules.resize(count);
            break;
        }
        modules.resize(count);
    }
    std::sort(modules.begin(), modules.end());
    return modules;
}

// A module is unloaded after every call, so that its file may be replaced
// while the host runs; the system libraries it brought in (the HTTP and
// crypto stacks) need not leave with it: those stay for the process's life.
void KeepDependencies(HMODULE module, const Vector<HMODULE>& before) {
    for (HMODULE loaded : LoadedModules()) {
        if (loaded == module || std::binary_search(before.begin(), before.end(), loaded)) {
            continue;
        }
        HMODULE pinned = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCSTR>(loaded), &pinned);
    }
}

}  // namespace

bool IsAbsolutePath(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    // "\dir", "/dir" and "\\server\share" are rooted on the current drive or
    // name a share.
    if (IsSeparator(path[0])) {
        return true;
    }
    // "C:\dir"; "C:dir" is relative to drive C's current folder.
    unsigned char drive = static_cast<unsigned char>(path[0]);
    return path.size() >= 3 && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) &&
           path[1] == ':' && IsSeparator(path[2]);
}

namespace os {

bool FindEntry(const char* pattern, EntryInfo* info) {
    if (pattern[0] == '\0') {
        return false;
    }
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A wildcard search of a folder reports its "." and ".." entries first;
    // they name the folder itself and its parent, not an entry that fits.
    bool found = true;
    while (IsDotEntry(data.cFileName)) {
        if (!FindNextFileA(search, &data)) {
            found = false;
            break;
        }
    }
    FindClose(search);
    if (found && info != nullptr) {
        info->isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        info->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        info->lastWriteTime = FileTimeToSeconds(data.ftLastWriteTime);
    }
    return found;
}

bool CreateFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) != FALSE;
}

bool RemoveFile(const char* path) {
    return DeleteFileA(path) != FALSE;
}

bool RenameNoReplace(const char* from, const char* to) {
    // MoveFile refuses an existing target (ERROR_ALREADY_EXISTS) and may
    // cross volumes.
    return MoveFileA(from, to) != FALSE;
}

bool RenameReplace(const char* from, const char* to) {
    // WRITE_THROUGH: the call returns only once the move is on the disk.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool SetLastWriteTime(const char* path, int64_t time) {
    // BACKUP_SEMANTICS lets a folder be opened too, as utimensat allows.
    HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME lastWrite = SecondsToFileTime(time);
    bool ok = SetFileTime(file, nullptr, nullptr, &lastWrite) != FALSE;
    return (CloseHandle(file) != FALSE) && ok;
}

FileHandle OpenFile(const char* path, OpenMode mode) {
    DWORD access = 0;
    DWORD disposition = 0;
    switch (mode) {
        case OpenMode::Read:
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            break;
        case OpenMode::CreateTruncate:
            access = GENERIC_WRITE;
            disposition = CREATE_ALWAYS;
            break;
        case OpenMode::Append:
            // Append rights without write rights: the system puts every
            // write at the current end of the file, as O_APPEND does. Read
            // rights too, since the system locks a byte range (LockFile) only
            // on a handle with read or write rights.
            access = FILE_APPEND_DATA | FILE_READ_DATA;
            disposition = OPEN_ALWAYS;
            break;
        case OpenMode::CreateNew:
            access = GENERIC_WRITE;
            disposition = CREATE_NEW;
            break;
    }
    // Others may read, write, rename and delete the file while it is open,
    // as they may on POSIX. Without FILE_FLAG_BACKUP_SEMANTICS a folder
    // cannot be opened at all, so Read refuses folders.
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return FromHandle(file);
}

int64_t ReadFile(FileHandle file, void* buffer, size_t count) {
    // One ReadFile call takes a 32-bit count; a short read is allowed.
    DWORD chunk = static_cast<DWORD>(count > 0x40000000 ? 0x40000000 : count);
    DWORD read = 0;
    if (!::ReadFile(ToHandle(file), buffer, chunk, &read, nullptr)) {
        // The writing end of a pipe has closed: that is its end of data.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<int64_t>(read);
}

bool WriteFile(FileHandle file, const void* buffer, size_t count) {
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        DWORD chunk = static_cast<DWORD>(count > 0x40000000 ? 0x40000000 : count);
        DWORD written = 0;
        if (!::WriteFile(ToHandle(file), bytes, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

bool SyncFile(FileHandle file) {
    return FlushFileBuffers(ToHandle(file)) != FALSE;
}

bool CloseFile(FileHandle file) {
    return CloseHandle(ToHandle(file)) != FALSE;
}

int64_t CopyFileData(FileHandle source, FileHandle target) {
    // Win32 has no copy between two open handles: copy through a buffer.
    return CopyThroughBuffer(source, target);
}

int64_t FileLength(FileHandle file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(ToHandle(file), &size) ? static_cast<int64_t>(size.QuadPart) : -1;
}

bool TruncateFile(const char* path, uint64_t size) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER length;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    bool ok = GetFileSizeEx(file, &length) && static_cast<uint64_t>(length.QuadPart) >= size &&
              SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    return (CloseHandle(file) != FALSE) && ok;
}

bool TryLockFile(FileHandle file, LockMode mode) {
    // The whole file, as far as it could ever reach; released with the handle.
    OVERLAPPED at = {};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (mode == LockMode::Exclusive) {
        flags |= LOCKFILE_EXCLUSIVE_LOCK;
    }
    return LockFileEx(ToHandle(file), flags, 0, MAXDWORD, MAXDWORD, &at) != FALSE;
}

bool UnlockFile(FileHandle file) {
    OVERLAPPED at = {};
    return UnlockFileEx(ToHandle(file), 0, MAXDWORD, MAXDWORD, &at) != FALSE;
}

void SleepMilliseconds(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}

bool CopyPermissions(const char* target, const char* temp) {
    // The replacement keeps the target's attributes (hidden, system, archive,
    // not indexed). Windows refuses to replace a read-only target: the save
    // fails and the target stays as it was.
    DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return false;
    }
    const DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    DWORD kept = attributes & kKept;
    return SetFileAttributesA(temp, kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept) != FALSE;
}

void SyncFolder(const char*) {
    // MoveFileEx with MOVEFILE_WRITE_THROUGH returns once the rename is durable.
}

uint64_t ProcessId() {
    return static_cast<uint64_t>(GetCurrentProcessId());
}

}  // namespace os

int64_t CurrentTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FileTimeToSeconds(now);
}

// The C run-time's 64-bit time functions accept 1970-01-01 up to the year
// 3000; outside that range they fail and so do these.
bool UtcCalendar(int64_t time, CalendarTime* out) {
    __time64_t t = static_cast<__time64_t>(time);
    struct tm tm;
    return _gmtime64_s(&tm, &t) == 0 && ToCalendar(tm, out);
}

bool LocalCalendar(int64_t time, CalendarTime* out) {
    __time64_t t = static_cast<__time64_t>(time);
    struct tm tm;
    return _localtime64_s(&tm, &t) == 0 && ToCalendar(tm, out);
}

String CtimeText(int64_t time) {
    __time64_t t = static_cast<__time64_t>(time);
    char text[64];
    if (_ctime64_s(text, sizeof(text), &t) != 0) {
        return String();
    }
    return CtimeWithoutLineEnd(text);
}

ModuleHandle LoadModule(std::string_view bareName) {
    if (bareName.empty()) {
        return nullptr;
    }
    const Vector<HMODULE> before = LoadedModules();
    // A name without a path or extension: the system appends ".dll" and
    // searches the folder named with SetDllDirectory before the system
    // folders and PATH.
    HMODULE module = LoadLibraryA(Terminated(bareName).c_str());
    if (module != nullptr) {
        KeepDependencies(module, before);
    }
    return reinterpret_cast<ModuleHandle>(module);
}

void* FindSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    // FARPROC to a data pointer: the controller casts it back to the
    // function type the module exports.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(ModuleHandle module) {
    if (module != nullptr) {
        FreeLibrary(static_cast<HMODULE>(module));
    }
}

void SetExtraModuleFolder(std::string_view folder) {
    g_extraModuleFolder = folder;
    // NULL restores the system's standard search order.
    SetDllDirectoryA(folder.empty() ? nullptr : g_extraModuleFolder.c_str());
}

String ExtraModuleFolder() {
    return g_extraModuleFolder;
}

bool ClassIdFromProgId(std::u16string_view progId, String* classIdText) {
    const U16String terminated(progId);
    CLSID classId;
    if (FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(terminated.c_str()), &classId))) {
        return false;
    }
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(classId, &text)) || text == nullptr) {
        return false;
    }
    // The brace form is plain ASCII; the ANSI conversion keeps it unchanged.
    const U16String wide(reinterpret_cast<const char16_t*>(text));
    CoTaskMemFree(text);
    if (classIdText != nullptr) {
        *classIdText = Utf16ToAnsi(wide);
    }
    return true;
}

ClassesRootRead ReadClassesRootDefault(std::string_view keyName, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return ClassesRootRead::ValueNotRead;
    }
    buffer[0] = '\0';
    HKEY key = nullptr;
    // Reading only: an ordinary user may not open the classes root's keys
    // for writing, and asking for more than reading fails for them.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, Terminated(keyName).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return ClassesRootRead::KeyNotOpened;
    }
    // A null value name reads the key's default (unnamed) value.
    DWORD length = size;
    LONG rc =
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &length);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        // A value that does not fit leaves the buffer's contents undefined.
        buffer[0] = '\0';
        return ClassesRootRead::ValueNotRead;
    }
    // The stored text need not carry its terminator. Add it when there is
    // room; a value that fills the buffer without one does not fit.
    if (length > 0 && buffer[length - 1] == '\0') {
        return ClassesRootRead::Read;
    }
    if (length < size) {
        buffer[length] = '\0';
        return ClassesRootRead::Read;
    }
    buffer[0] = '\0';
    return ClassesRootRead::ValueNotRead;
}

}  // namespace platform
}  // namespace orvane

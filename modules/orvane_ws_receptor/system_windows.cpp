// The module's system functions on Windows. A path is text in the ANSI code
// page, as the controller hands it over, and goes to the system's "A"
// functions (and the C run-time's, which use them) unchanged.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h: the C run-time's file descriptors.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "cp1252.h"
#include "safename.h"
#include "system.h"

namespace orvane_ws_receptor {

namespace {

// This module's own handle, without taking a reference; `flags` may add one
// that never goes (GET_MODULE_HANDLE_EX_FLAG_PIN).
HMODULE OwnModule(DWORD flags) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags,
                            reinterpret_cast<LPCSTR>(&OwnModule), &self)) {
        return nullptr;
    }
    return self;
}

// Text of one code page in another, through UTF-16; false when either
// conversion fails.
bool Recode(const std::string& text, UINT from, UINT to, std::string* out) {
    if (text.empty()) {
        out->clear();
        return true;
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(from, 0, text.data(), length, nullptr, 0);
    if (units <= 0) {
        return false;
    }
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(from, 0, text.data(), length, &wide[0], units);
    const int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return false;
    }
    out->assign(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(to, 0, wide.data(), units, &(*out)[0], bytes, nullptr, nullptr);
    return true;
}

}  // namespace

std::string ModuleFolder() {
    HMODULE self = OwnModule(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
    if (self == nullptr) {
        return std::string();
    }
    // A path longer than MAX_PATH is cut to the buffer: grow it until the
    // whole path fits.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(self, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::string();
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) {
            return std::string();
        }
        path.resize(path.size() * 2);
    }
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') {
        return folder + name;
    }
    return folder + "\\" + name;
}

std::string FileNameForService(const std::string& path) {
    std::string name(orvane::shared::LastPathComponent(path));
    // "C:F001.zip" names F001.zip in the working folder of drive C:.
    const size_t drive = name.find(':');
    if (drive != std::string::npos) {
        name.erase(0, drive + 1);
    }
    std::string utf8;
    return Recode(name, CP_ACP, CP_UTF8, &utf8) ? utf8 : orvane::shared::Cp1252ToUtf8(name);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool RegularFileSize(const std::string& path, uint64_t* size) {
    // Opened for its attributes only, which never waits; folders do not
    // open without backup semantics, and devices and pipes are no disk
    // files.
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(file, &information) &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(file);
    if (regular) {
        *size = (uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    }
    return regular;
}

std::string TemporaryFolder() {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof(folder), folder);
    if (length == 0 || length > MAX_PATH) {
        return std::string();
    }
    std::string path(folder, length);
    // "C:\Temp\" without its separator, as the other folders are given.
    if (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    return path;
}

std::FILE* CreateNewFile(const std::string& path, bool* exists) {
    // The C run-time here (msvcrt) ignores fopen's "x": _O_EXCL is what
    // makes the creation fail when the file exists.
    const int descriptor =
        _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _S_IREAD | _S_IWRITE);
    *exists = descriptor < 0 && errno == EEXIST;
    if (descriptor < 0) {
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        _close(descriptor);
        DeleteFileA(path.c_str());
    }
    return file;
}

bool SyncFile(std::FILE* file) {
    // _commit is FlushFileBuffers on the file's handle.
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

void StayLoaded() {
    OwnModule(GET_MODULE_HANDLE_EX_FLAG_PIN);
}

}  // namespace orvane_ws_receptor

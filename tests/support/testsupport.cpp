/*
 * Gives the tests one set of file, process, environment, time, hashing and library helpers on both
 * Windows and POSIX, with the platform chosen at compile time by _WIN32. Helpers report trouble as
 * a gtest failure or as a false or empty result rather than by throwing, and the filesystem calls
 * take an error_code. TempDir makes a fresh folder on construction and removes its whole tree
 * through RemoveTree on destruction. SystemSha1 gets a reference digest from the system, through
 * BCrypt or sha1sum, in uppercase hex. OpenLibrary, LibrarySymbol and CloseLibrary wrap the
 * platform loaders and are used in that order.
 */
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: bcrypt.h builds on its types.
#include <bcrypt.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace orvane_test {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// A folder of a name nobody else holds: CreateDirectory fails on a taken one.
std::string MakeUniqueFolder(const std::string& parent) {
    // The counter is shared by every call in the process and only grows, so later attempts and
    // later folders try new names; the process id keeps names apart across processes.
    static unsigned counter = 0;
    // After 1000 taken names it gives up and returns an empty path.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof(name), "orvane-test-%lu-%u",
                      static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
        std::string path = parent + name;
        // CreateDirectoryA fails when the name already exists, so success means this call made the
        // folder.
        if (CreateDirectoryA(path.c_str(), nullptr)) {
            return path;
        }
    }
    return std::string();
}
#endif

}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
    char temp[MAX_PATH + 1];
    // GetTempPathA returns the length without the terminator, or a larger needed size when the
    // path does not fit, so both zero and anything over MAX_PATH are refused. The path it returns
    // ends with a backslash, which is why parent + name needs no separator.
    DWORD length = GetTempPathA(sizeof(temp), temp);
    path_ = (length == 0 || length > MAX_PATH) ? std::string() : MakeUniqueFolder(temp);
    if (path_.empty()) {
        ADD_FAILURE() << "cannot make a temporary folder";
    }
#else
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder.
    std::string pattern = (fs::temp_directory_path() / "orvane-test-XXXXXX").string();
    char* made = mkdtemp(&pattern[0]);
    if (made == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    path_ = pattern;
#endif
}

TempDir::~TempDir() {
    // RemoveTree ignores an empty path, so a Windows TempDir whose creation failed removes
    // nothing.
    RemoveTree(path_);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream opens with truncation, so any earlier contents are replaced; a failed open also
    // shows as a failed stream after the write.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // A missing file gives an empty string and no failure, so callers cannot tell a missing file
    // from an empty one.
    all << in.rdbuf();
    return all.str();
}

bool Exists(const std::string& path) {
    std::error_code error;
    // Errors such as a denied lookup count as not existing rather than throwing.
    return fs::exists(fs::path(path), error);
}

std::string RunCommand(const std::string& command) {
    std::string output;
#ifdef _WIN32
    // Binary mode on Windows keeps the output's line endings as written. The command runs through
    // the shell, so callers quote their own arguments, and only standard output is captured.
    FILE* pipe = _popen(command.c_str(), "rb");
#else
    FILE* pipe = popen(command.c_str(), "r");
#endif
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char chunk[4096];
    size_t n;
    // Reads until end of file, so the call blocks until the command closes its output; the exit
    // status from closing the pipe is discarded.
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
        output.append(chunk, n);
    }
#ifdef _WIN32
    _pclose(pipe);
#else
    pclose(pipe);
#endif
    return output;
}

void AgeFile(const std::string& path, int64_t secondsAgo) {
#ifdef _WIN32
    // FILETIME counts 100-nanosecond steps since 1601.
    ULARGE_INTEGER ticks;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    // Ten million ticks make one second, so 60 seconds ago is 600,000,000 ticks back from now.
    ticks.QuadPart -= static_cast<ULONGLONG>(secondsAgo) * 10000000ULL;
    FILETIME then = {ticks.LowPart, ticks.HighPart};
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The last access and last write times are both set to the same moment and the creation time
    // is left alone; FILE_FLAG_BACKUP_SEMANTICS lets the same call open a folder.
    bool ok = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, &then, &then);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!ok) {
        ADD_FAILURE() << "cannot age " << path;
    }
#else
    struct timeval times[2];
    // Access and modification times are both set to whole seconds, with no microseconds.
    times[0].tv_sec = time(nullptr) - secondsAgo;
    times[0].tv_usec = 0;
    times[1] = times[0];
    if (utimes(path.c_str(), times) != 0) {
        ADD_FAILURE() << "cannot age " << path;
    }
#endif
}

bool MakeFolders(const std::string& path) {
    std::error_code error;
    // Folders that already exist are not an error. Success is judged by whether the path is a
    // folder afterwards, so a plain file at that path gives false.
    fs::create_directories(fs::path(path), error);
    return !error && fs::is_directory(fs::path(path), error);
}

void RemoveTree(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::error_code ignored;
#ifdef _WIN32
    // Windows refuses to delete read-only files; tests may leave some.
    for (auto it = fs::recursive_directory_iterator(fs::path(path), ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
#endif
    // Every error is ignored, so a partly removed tree reports no failure.
    fs::remove_all(fs::path(path), ignored);
}

bool CopyTree(const std::string& from, const std::string& to) {
    std::error_code error;
    // With no overwrite option, a file that already exists at the destination makes the copy fail.
    fs::copy(fs::path(from), fs::path(to), fs::copy_options::recursive, error);
    return !error;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing or unreadable folder gives no names; sorting gives tests a fixed order to compare.
    for (const auto& entry : fs::directory_iterator(fs::path(folder), error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool ChangeFolder(const std::string& path) {
    std::error_code error;
    // Changes the working folder of the whole process, for every thread.
    fs::current_path(fs::path(path), error);
    return !error;
}

std::string RootFolder() {
    std::error_code error;
    // The root of the current folder, such as "C:\" on Windows or "/" elsewhere.
    return fs::current_path(error).root_path().string();
}

void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    // The third argument set to 1 replaces any existing value.
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

void UnsetEnv(const std::string& name) {
#ifdef _WIN32
    // An empty value removes the variable.
    _putenv_s(name.c_str(), "");
#else
    unsetenv(name.c_str());
#endif
}

struct tm LocalTime(time_t when) {
    struct tm out = {};
#ifdef _WIN32
    // localtime_s takes its arguments in the reverse order of localtime_r; a failed conversion
    // leaves out zeroed.
    localtime_s(&out, &when);
#else
    localtime_r(&when, &out);
#endif
    return out;
}

struct tm UtcTime(time_t when) {
    struct tm out = {};
#ifdef _WIN32
    gmtime_s(&out, &when);
#else
    gmtime_r(&when, &out);
#endif
    return out;
}

std::string SystemSha1(const std::string& path) {
    std::string hex;
#ifdef _WIN32
    std::string bytes = ReadBytes(path);
    unsigned char digest[20] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The chain stops at the first call that returns a negative NTSTATUS, which marks failure;
    // handles opened before that point are still released below.
    bool ok = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0) >= 0 &&
              BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0 &&
              BCryptHashData(hash, reinterpret_cast<PUCHAR>(&bytes[0]),
                             static_cast<ULONG>(bytes.size()), 0) >= 0 &&
              BCryptFinishHash(hash, digest, sizeof(digest), 0) >= 0;
    if (hash != nullptr) {
        BCryptDestroyHash(hash);
    }
    if (algorithm != nullptr) {
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    if (!ok) {
        ADD_FAILURE() << "the system's SHA-1 failed on " << path;
        return hex;
    }
    for (unsigned char byte : digest) {
        char pair[3];
        // Two uppercase hex digits per byte, which gives 40 characters for the 20-byte digest.
        std::snprintf(pair, sizeof(pair), "%02X", byte);
        hex += pair;
    }
#else
    // sha1sum prints 40 hex digits followed by the file name. Only the first 40 characters are
    // kept, uppercased to match the Windows form; a failed command gives whatever it printed
    // instead.
    std::string out = RunCommand("sha1sum '" + path + "'");
    for (size_t i = 0; i < 40 && i < out.size(); ++i) {
        hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(out[i]))));
    }
#endif
    return hex;
}

void* OpenLibrary(const std::string& path) {
#ifdef _WIN32
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here, and
    // RTLD_LOCAL keeps the library's symbols from serving later loads.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* LibrarySymbol(void* library, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

void CloseLibrary(void* library) {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

// For the bare name x, this gives libx.so on POSIX and x.dll on Windows.
std::string LibraryFile(const std::string& folder, const std::string& bareName) {
#ifdef _WIN32
    return folder + kSeparator + bareName + ".dll";
#else
    return folder + kSeparator + "lib" + bareName + ".so";
#endif
}

}  // namespace orvane_test

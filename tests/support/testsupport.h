// Helpers shared by the test programs: temporary folders, whole-file I/O and
// the few operating-system services the tests need, the same on Linux and
// on Windows (where the test programs run under Wine).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace orvane_test {

// The separator the controller joins paths with, so that a path built here
// equals the one the controller reports.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + kSeparator + name; }

  private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// Runs a shell command and returns its standard output.
std::string RunCommand(const std::string& command);
// Sets a file's last-write time to `secondsAgo` before now.
void AgeFile(const std::string& path, int64_t secondsAgo);

// The folder with every missing parent; a folder and all it holds.
bool MakeFolders(const std::string& path);
void RemoveTree(const std::string& path);
bool CopyTree(const std::string& from, const std::string& to);
// The names in a folder, "." and ".." left out, in byte order.
std::vector<std::string> FolderNames(const std::string& folder);
bool ChangeFolder(const std::string& path);
// The root of the file system the working folder is on.
std::string RootFolder();

void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

struct tm LocalTime(time_t when);
struct tm UtcTime(time_t when);

// The SHA-1 digest of a file as 40 upper-case hexadecimal digits, computed by
// the system's own tools (sha1sum, or the system's crypto on Windows).
std::string SystemSha1(const std::string& path);

// A shared library (module) by its full path, its symbols, and its file name
// in a folder ("qemo_common" -> "libqemo_common.so" or "qemo_common.dll").
void* OpenLibrary(const std::string& path);
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);
std::string LibraryFile(const std::string& folder, const std::string& bareName);

}  // namespace orvane_test

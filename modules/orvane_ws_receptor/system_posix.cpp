// The module's system functions on Linux and the other POSIX systems, where
// a path is bytes.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "cp1252.h"
#include "system.h"

namespace orvane_ws_receptor {

std::string ModuleFolder() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    std::string path = info.dli_fname;
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FileNameForService(const std::string& path) {
    // Paths here are bytes, UTF-8 by convention: a name in another encoding
    // is taken as Windows-1252, the component's own.
    const std::string name = std::filesystem::path(path).filename().string();
    return orvane::shared::IsWellFormedUtf8(name) ? name : orvane::shared::Cp1252ToUtf8(name);
}

bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool RegularFileSize(const std::string& path, uint64_t* size) {
    // stat, not open: opening a FIFO would wait for a writer.
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    *size = static_cast<uint64_t>(status.st_size);
    return true;
}

std::string TemporaryFolder() {
    std::error_code ignored;
    return std::filesystem::temp_directory_path(ignored).string();
}

std::FILE* CreateNewFile(const std::string& path, bool* exists) {
    // "x": fails when the file exists, so nothing is ever replaced.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    *exists = file == nullptr && errno == EEXIST;
    return file;
}

bool SyncFile(std::FILE* file) {
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

void StayLoaded() {
    // libcurl is a library of its own here, which the controller keeps
    // loaded: its threads never run in this module's code.
}

}  // namespace orvane_ws_receptor

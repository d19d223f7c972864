#include "files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "system.h"

namespace orvane::cli {

namespace fs = std::filesystem;

FileState ReadWholeFile(const std::string& path, std::string* bytes) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        return FileState::kMissing;
    }
    if (!fs::is_regular_file(status)) {
        return FileState::kNotAFile;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return FileState::kUnreadable;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? FileState::kUnreadable : FileState::kRead;
}

bool WriteNewFile(const std::string& path, const std::string& bytes, std::string* error) {
    // Created exclusively, never over a file that appeared meanwhile.
    std::FILE* file = CreateNewFile(path);
    if (file == nullptr) {
        std::error_code ignored;
        *error = fs::exists(path, ignored) ? path + " already exists" : "cannot create " + path;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        return path;
    }
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();  // no trailing separator
    }
    return absolute.string();
}

}  // namespace orvane::cli

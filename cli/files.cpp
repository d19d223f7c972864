/*
 * Wraps the host's file work in std::filesystem and stdio: reading a whole file together with its
 * state, creating new files exclusively, removing them, making the two installation files as a
 * pair, and answering path questions through error codes, so nothing throws. Every open, read,
 * write, sync, close, remove and folder creation first asks the fault hook and treats a yes as
 * that step failing, so each error path can be reached. MakeInstallationFiles builds on
 * WriteNewFile and RemoveFile, and each of those cleans up after itself, which is what lets a
 * failure leave no file behind.
 */
#include "files.h"

#include <cstdio>
#include <filesystem>

#include "faulthook.h"
#include "system.h"

namespace orvane::cli {

namespace fs = std::filesystem;

namespace {

// A true result means the caller acts as if the operation on `path` had failed; operations with no
// path pass the empty default.
bool Fault(int operation, const std::string& path = std::string()) {
    return shared::FaultInjected(operation, path.c_str());
}

}  // namespace

FileState ReadWholeFile(const std::string& path, std::string* bytes) {
    std::error_code error;
    // A status that cannot be read has type none, which fs::exists reports as false, so such a
    // path also comes back as kMissing.
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        return FileState::kMissing;
    }
    // Folders, devices and other non-regular entries give kNotAFile before any open is tried.
    if (!fs::is_regular_file(status)) {
        return FileState::kNotAFile;
    }
    std::FILE* file = Fault(ORVANE_FILE_OPEN, path) ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return FileState::kUnreadable;
    }
    // Cleared only after the open succeeds: on kMissing, kNotAFile or a failed open, the caller's
    // string is left untouched; on a read error it may hold part of the file.
    bytes->clear();
    char block[65536];
    size_t got = 0;
    // fread returns 0 both at end of file and on error; the ferror check below tells the two
    // apart.
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes->append(block, got);
    }
    // The read fault is checked after the loop, so the bytes are read in full and kUnreadable is
    // still returned.
    const bool failed = std::ferror(file) != 0 || Fault(ORVANE_FILE_READ, path);
    std::fclose(file);
    return failed ? FileState::kUnreadable : FileState::kRead;
}

bool WriteNewFile(const std::string& path, const std::string& bytes, std::string* error) {
    // Created exclusively, never over a file that appeared meanwhile.
    std::FILE* file = Fault(ORVANE_FILE_OPEN, path) ? nullptr : CreateNewFile(path);
    // The message tells an existing entry from any other failure to create the file.
    if (file == nullptr) {
        std::error_code ignored;
        *error = fs::exists(path, ignored) ? path + " already exists" : "cannot create " + path;
        return false;
    }
    // On disk before it counts: the next init refuses to make it again.
    const bool written = !Fault(ORVANE_FILE_WRITE) &&
                         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         !Fault(ORVANE_FILE_SYNC) && SyncFile(file);
    // Write, write fault, sync fault and sync run in order and short-circuit, so a failed or short
    // fwrite skips the sync. fclose runs even when writing failed, and the close fault is checked
    // after it, so the handle is always released before any removal.
    const bool closed = std::fclose(file) == 0 && !Fault(ORVANE_FILE_CLOSE);
    if (!written || !closed) {
        *error = "cannot write " + path;
        // Removing the partial file lets a retry create it again instead of failing with "already
        // exists".
        if (!RemoveFile(path)) {
            *error += "; the partial file is left there: remove it";
        }
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path) {
    // A fault skips the real remove, so the file stays and the caller's message about a left-over
    // file can be tested.
    return !Fault(ORVANE_FILE_REMOVE, path) && std::remove(path.c_str()) == 0;
}

bool MakeInstallationFiles(const std::string& folder, const std::string& loggingPath,
                           const std::string& logging, const std::string& settingsPath,
                           const std::string& settings, std::string* error) {
    // create_directories reports no error when the folder already exists, so an existing folder
    // passes. When the fault skips creation, IsFolder catches a folder that is missing.
    std::error_code created;
    if (!Fault(ORVANE_FILE_CREATE_FOLDER, folder)) {
        fs::create_directories(folder, created);
    }
    if (created || !IsFolder(folder)) {
        *error = "cannot make the folder " + folder;
        return false;
    }
    // Both files or neither.
    if (!WriteNewFile(loggingPath, logging, error)) {
        // WriteNewFile has already removed its own partial file, so nothing is left to undo here.
        return false;
    }
    if (!WriteNewFile(settingsPath, settings, error)) {
        // The logging file was written whole, so it is removed to keep the rule that both files
        // are made or neither.
        if (!RemoveFile(loggingPath)) {
            *error += "; " + loggingPath + " is left there: remove it before trying again";
        }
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
    // Listing stops at the first error and returns the names gathered so far; a folder that cannot
    // be opened gives an empty set. Only file names are kept, sorted by the set.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    // fs::equivalent fails with an error when either path does not exist, so a missing folder
    // never counts as the same.
    return fs::equivalent(a, b, error) && !error;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    // When the working folder cannot be found, the path comes back exactly as given.
    if (error) {
        return path;
    }
    absolute = absolute.lexically_normal();
    // "/opt/inst/" normalizes to "/opt/inst/" with an empty filename and becomes "/opt/inst". "/"
    // has no relative path, so it stays "/".
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();  // no trailing separator
    }
    return absolute.string();
}

}  // namespace orvane::cli

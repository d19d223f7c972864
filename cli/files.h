// Whole-file reading and writing for the host, in portable C++ (paths are
// the platform's own bytes).
#pragma once

#include <set>
#include <string>

namespace orvane::cli {

enum class FileState { kRead, kMissing, kNotAFile, kUnreadable };

FileState ReadWholeFile(const std::string& path, std::string* bytes);

// Creates `path` with `bytes`, never over an entry that exists. False, with
// nothing left behind, when it exists or cannot be written whole.
bool WriteNewFile(const std::string& path, const std::string& bytes, std::string* error);
bool RemoveFile(const std::string& path);

// The two settings files of a new installation, in `folder` (made when
// missing): both written whole and on disk, or neither left. Every file
// operation passes the fault hook (faulthook.h), so tests can fail each.
bool MakeInstallationFiles(const std::string& folder, const std::string& loggingPath,
                           const std::string& logging, const std::string& settingsPath,
                           const std::string& settings, std::string* error);

bool IsFolder(const std::string& path);
bool Exists(const std::string& path);

// The names in a folder (none when it cannot be listed).
std::set<std::string> FolderEntries(const std::string& folder);

// `path` made absolute against the working folder: the component records
// the installation's path in its settings, where a relative one would point
// elsewhere from another working folder.
std::string AbsolutePath(const std::string& path);

// Whether two paths name the same folder (after resolving links).
bool SameFolder(const std::string& a, const std::string& b);

}  // namespace orvane::cli

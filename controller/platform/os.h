// The plain file operations of the system, one implementation per platform
// (posix/, windows/). The controller calls them only through platform.h,
// where each first passes the fault hook (fileops.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace orvane {
namespace platform {
namespace os {

bool FindEntry(const std::string& pattern, EntryInfo* info);
bool CreateFolder(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameNoReplace(const std::string& from, const std::string& to);
bool RenameReplace(const std::string& from, const std::string& to);
bool SetLastWriteTime(const std::string& path, int64_t time);
FileHandle OpenFile(const std::string& path, OpenMode mode);
int64_t ReadFile(FileHandle file, void* buffer, size_t count);
bool WriteFile(FileHandle file, const void* buffer, size_t count);
bool SyncFile(FileHandle file);
bool CloseFile(FileHandle file);
int64_t FileLength(FileHandle file);
bool TruncateFile(const std::string& path, uint64_t size);
int64_t CopyFileData(FileHandle source, FileHandle target);
// One attempt, without waiting.
bool TryLockFile(FileHandle file, LockMode mode);
bool UnlockFile(FileHandle file);
void SleepMilliseconds(int milliseconds);

// For the atomic save: gives `temp` the permissions (attributes) that
// `target` has, or those of a new file when there is no target yet.
bool CopyPermissions(const std::string& target, const std::string& temp);
// Makes a completed rename in `folder` durable, where the system needs that.
void SyncFolder(const std::string& folder);
// A number that differs between processes, for names of temporary files.
uint64_t ProcessId();

}  // namespace os
}  // namespace platform
}  // namespace orvane

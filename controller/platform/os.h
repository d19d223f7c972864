// The plain file operations of the system, one implementation per platform
// (posix/, windows/). The controller calls them only through platform.h,
// where each first passes the fault hook (fileops.cpp). Paths arrive
// terminated, as the system takes them.
#pragma once

#include <cstdint>

#include "platform.h"

namespace orvane {
namespace platform {
namespace os {

bool FindEntry(const char* pattern, EntryInfo* info);
bool CreateFolder(const char* path);
bool RemoveFile(const char* path);
bool RenameNoReplace(const char* from, const char* to);
bool RenameReplace(const char* from, const char* to);
bool SetLastWriteTime(const char* path, int64_t time);
FileHandle OpenFile(const char* path, OpenMode mode);
int64_t ReadFile(FileHandle file, void* buffer, size_t count);
bool WriteFile(FileHandle file, const void* buffer, size_t count);
bool SyncFile(FileHandle file);
bool CloseFile(FileHandle file);
int64_t FileLength(FileHandle file);
bool TruncateFile(const char* path, uint64_t size);
int64_t CopyFileData(FileHandle source, FileHandle target);
// One attempt, without waiting.
bool TryLockFile(FileHandle file, LockMode mode);
bool UnlockFile(FileHandle file);
void SleepMilliseconds(int milliseconds);

// For the atomic save: gives `temp` the permissions (attributes) that
// `target` has, or those of a new file when there is no target yet.
bool CopyPermissions(const char* target, const char* temp);
// Makes a completed rename in `folder` durable, where the system needs that.
void SyncFolder(const char* folder);
// A number that differs between processes, for names of temporary files.
uint64_t ProcessId();

}  // namespace os
}  // namespace platform
}  // namespace orvane

// What the module needs from the operating system besides the network: its
// own folder, the files it reads and stores, and the name a file goes by at
// the service. system_posix.cpp and system_windows.cpp implement it.
//
// Paths are the bytes the controller hands over: on POSIX systems any bytes
// (UTF-8 by convention), on Windows text in the ANSI code page, which goes to
// the system's "A" functions as it is. A path never passes through
// std::filesystem on Windows, whose narrow paths are neither ANSI nor
// reversible there. All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orvane_ws_receptor {

// The folder that holds this module's file (an installation keeps its
// modules there), or the empty text when the system cannot tell.
std::string ModuleFolder();

// `name` in `folder`, joined with the system's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// The file name the service is told, in UTF-8, for a path in the system's
// own encoding: the path's last component; on POSIX systems the name's
// bytes as they are when they are UTF-8 (read as Windows-1252 otherwise),
// on Windows converted from the ANSI code page.
std::string FileNameForService(const std::string& path);

bool IsFolder(const std::string& path);

// The size of the regular file at `path`; false when there is none there
// (nothing, a folder, a device, a pipe). Never blocks, whatever is there.
bool RegularFileSize(const std::string& path, uint64_t* size);

inline bool IsRegularFile(const std::string& path) {
    uint64_t ignored = 0;
    return RegularFileSize(path, &ignored);
}

// The system's folder for temporary files.
std::string TemporaryFolder();

// A new file at `path`, open for writing in binary mode; never one that
// exists. Null when it cannot be created, with `*exists` true when that is
// because something already is at the path.
std::FILE* CreateNewFile(const std::string& path, bool* exists);

// Flushes the file's buffers and has the system write it to the disk;
// false when either fails.
bool SyncFile(std::FILE* file);

// Keeps this module in memory until the process ends, even once the
// controller unloads it: called when a thread of the HTTP library may still
// run in the module's code after a call returned.
void StayLoaded();

}  // namespace orvane_ws_receptor

// What the command-line host needs from the operating system besides the
// terminal: its own folder, the controller library's folder, the command
// line as UTF-8, and loading a module to see whether it works. One
// implementation per platform (system_posix.cpp, system_windows.cpp).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace orvane::cli {

// The separator the platform joins paths with, and the one between the
// folders of PATH.
extern const char kPathSeparator;
extern const char kPathListSeparator;

// "folder" + separator + "name" ("name" alone when the folder is empty).
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder that holds the running program; empty when it cannot be told.
std::string ProgramFolder();
// The folder that holds the controller library: modules installed beside
// it are found through it.
std::string ControllerFolder();

// The value of an environment variable in UTF-8, as the command line's
// words (empty when it is not set).
std::string EnvironmentText(const char* name);

// The command line's words after the program name, in UTF-8.
std::vector<std::string> CommandLineWords(int argc, char** argv);
// A path typed by the user (UTF-8 from CommandLineWords) in the bytes the
// platform's file functions take: unchanged on POSIX systems, the ANSI code
// page on Windows.
std::string NativePath(const std::string& typed);

// A new file for writing bytes, created exclusively: nullptr when an entry
// of that name exists or it cannot be made.
std::FILE* CreateNewFile(const std::string& path);
// Flushes `file` and has the system put its bytes on disk.
bool SyncFile(std::FILE* file);

// The file name of a module ("libNAME.so", "NAME.dll").
std::string ModuleFileName(const std::string& bareName);

// A module loaded to check it. It stays loaded for the rest of the process:
// the libraries it brought in may have registered work for the process's
// exit, and the check ends the process soon anyway.
struct ModuleLoad {
    void* handle = nullptr;
    std::string path;        // the file the system actually loaded
    std::string error;       // why nothing was loaded
    std::string passedOver;  // why a copy in the module folder was not used
};
// Loads the module `bareName` ("qemo_common") as the component would with
// `folder` as its module folder (OrvaneSetModuleFolder).
ModuleLoad LoadModuleAsComponent(const std::string& folder, const std::string& bareName);
void* ModuleSymbol(const ModuleLoad& module, const char* name);

}  // namespace orvane::cli

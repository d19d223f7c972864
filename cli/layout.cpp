/*
 * Locates the reference settings files relative to the program's own folder, checks the logging
 * file against the expected SHA-1 digest, and decides which folder the component loads its outside
 * modules from. UseModuleFolder tells the component that folder through OrvaneSetModuleFolder, so
 * it has to run before anything that loads a module.
 */
#include "layout.h"

#include <filesystem>

#include "files.h"
#include "orvane_api.h"
#include "sha1.h"
#include "system.h"

namespace orvane::cli {

bool FindReferenceFiles(ReferenceFiles* files, std::string* error) {
    const std::string program = ProgramFolder();
    if (program.empty()) {
        *error = "the program cannot tell its own folder";
        return false;
    }
    // PREFIX/bin with PREFIX/share/orvane (an installation under a prefix,
    // a build folder), or a folder that holds the program and share/orvane
    // (the Windows installer's single folder).
    const std::filesystem::path folder(program);
    // Tried in order, the first wins: a program in /usr/bin looks in /usr/share/orvane, then in
    // /usr/bin/share/orvane.
    const std::filesystem::path candidates[] = {folder.parent_path() / "share" / "orvane",
                                                folder / "share" / "orvane"};
    for (const std::filesystem::path& candidate : candidates) {
        // The fields are filled for each candidate, so after a failure they hold the second
        // candidate's paths.
        files->folder = candidate.string();
        files->logging = JoinPath(files->folder, kLoggingProperties);
        files->settingsTemplate = JoinPath(files->folder, kApplicationProperties);
        // The error_code form reports a missing or unreadable file as not a regular file instead
        // of throwing.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(files->logging, ignored) &&
            std::filesystem::is_regular_file(files->settingsTemplate, ignored)) {
            return true;
        }
    }
    *error = "the reference settings files are neither in " + candidates[0].string() + " nor in " +
             candidates[1].string();
    return false;
}

bool IsReferenceLogging(const std::string& bytes) {
    Sha1 sha;
    sha.Input(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    uint32_t words[5];
    char text[kSha1TextSize];
    // A digest that cannot be computed counts as not the reference file.
    if (!sha.Result(words)) {
        return false;
    }
    Sha1Text(words, text);
    return std::string(text) == kLoggingPropertiesDigest;
}

std::string BundledModuleFolder() {
    // Installed, the modules lie in the controller's subfolder "orvane";
    // in the build folder, beside it.
    const std::string controller = ControllerFolder();
    const std::string installed = JoinPath(controller, "orvane");
    // One module found in the subfolder is enough to take it as the installed layout.
    for (const char* name : kModuleNames) {
        if (Exists(JoinPath(installed, ModuleFileName(name)))) {
            return installed;
        }
    }
    return controller;
}

std::string UseModuleFolder(const std::string& option, const std::string& install) {
    std::string folder = option;
    if (folder.empty()) {
        folder = BundledModuleFolder();
        // --modules, when given, skips this search; otherwise any one module in the installation
        // folder makes that folder win over the bundled one.
        for (const char* name : kModuleNames) {
            if (!install.empty() && Exists(JoinPath(install, ModuleFileName(name)))) {
                folder = install;
            }
        }
    }
    OrvaneSetModuleFolder(folder.c_str());
    return folder;
}

}  // namespace orvane::cli

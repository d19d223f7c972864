#include "layout.h"

#include <filesystem>

#include "files.h"
#include "orvane_api.h"
#include "system.h"

namespace orvane::cli {

bool FindReferenceFiles(ReferenceFiles* files, std::string* error) {
    const std::string program = ProgramFolder();
    if (program.empty()) {
        *error = "the program cannot tell its own folder";
        return false;
    }
    files->folder = (std::filesystem::path(program).parent_path() / "share" / "orvane").string();
    files->logging = JoinPath(files->folder, kLoggingProperties);
    files->settingsTemplate = JoinPath(files->folder, kApplicationProperties);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(files->logging, ignored) ||
        !std::filesystem::is_regular_file(files->settingsTemplate, ignored)) {
        *error = "the reference settings files are not in " + files->folder;
        return false;
    }
    return true;
}

std::string BundledModuleFolder() {
    // Installed, the modules lie in the controller's subfolder "orvane";
    // in the build folder, beside it.
    const std::string controller = ControllerFolder();
    const std::string installed = JoinPath(controller, "orvane");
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

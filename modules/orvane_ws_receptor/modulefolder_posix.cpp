/*
 * Finds the folder of the loaded library that holds this code by asking dladdr which file contains
 * ModuleFolder itself.
 */
#include <dlfcn.h>

#include <string>

#include "modulefolder.h"

namespace wsreceptor {

std::string ModuleFolder() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    std::string path = info.dli_fname;
    size_t slash = path.find_last_of('/');
    // A file name without a slash means the current folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace wsreceptor

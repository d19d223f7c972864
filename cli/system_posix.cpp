// The host's operating-system needs on POSIX systems: paths are bytes and
// need no conversion; modules are shared objects found by dlopen.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include "orvane_api.h"
#include "system.h"

namespace orvane::cli {

namespace {

std::string FolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) == nullptr ? path : std::string(resolved);
}

}  // namespace

const char kPathListSeparator = ':';
const char kPathSeparator = '/';

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return std::string();
    }
    return FolderOf(std::string(path, static_cast<size_t>(length)));
}

std::string ControllerFolder() {
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void*>(&OrvaneSetModuleFolder), &info) == 0 ||
        info.dli_fname == nullptr) {
        return std::string();
    }
    return FolderOf(RealPath(info.dli_fname));
}

std::vector<std::string> CommandLineWords(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string NativePath(const std::string& typed) {
    return typed;
}

std::string ModuleFileName(const std::string& bareName) {
    return "lib" + bareName + ".so";
}

std::FILE* CreateNewFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

std::string EnvironmentText(const char* name) {
    const char* value = getenv(name);
    return value == nullptr ? std::string() : value;
}

bool SyncFile(std::FILE* file) {
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

namespace {

ModuleLoad Load(const std::string& file) {
    ModuleLoad load;
    dlerror();
    load.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (load.handle == nullptr) {
        const char* error = dlerror();
        load.error = error == nullptr ? "cannot be loaded" : error;
        return load;
    }
    struct link_map* map = nullptr;
    if (dlinfo(load.handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
        map->l_name != nullptr && map->l_name[0] != '\0') {
        load.path = RealPath(map->l_name);
    } else {
        load.path = file;
    }
    return load;
}

}  // namespace

ModuleLoad LoadModuleAsComponent(const std::string& folder, const std::string& bareName) {
    // The component's order: the module folder, then a bare name, which the
    // loader looks for in LD_LIBRARY_PATH, the controller's run path (its
    // own folder) and the system's folders. The controller's folder is also
    // tried by its path, for a loader that does not see whose run path
    // applies (a sanitizer's dlopen does not).
    const std::string file = ModuleFileName(bareName);
    std::string passedOver;
    if (!folder.empty()) {
        const std::string inFolder = JoinPath(folder, file);
        if (access(inFolder.c_str(), F_OK) == 0) {
            ModuleLoad load = Load(inFolder);
            if (load.handle != nullptr) {
                return load;
            }
            passedOver = load.error;
        }
    }
    ModuleLoad load = Load(file);
    if (load.handle == nullptr) {
        const std::string beside = JoinPath(ControllerFolder(), file);
        if (access(beside.c_str(), F_OK) == 0) {
            load = Load(beside);
        }
    }
    load.passedOver = passedOver;
    return load;
}

void* ModuleSymbol(const ModuleLoad& module, const char* name) {
    return module.handle == nullptr ? nullptr : dlsym(module.handle, name);
}

}  // namespace orvane::cli

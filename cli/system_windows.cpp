// The host's operating-system needs on Windows: the command line and paths
// arrive in UTF-16 and are handed on in the ANSI code page, which the
// component's byte-string paths are in; modules are DLLs found through the
// folder named with SetDllDirectory (OrvaneSetModuleFolder does that).
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "orvane_api.h"
#include "system.h"

namespace orvane::cli {

namespace {

std::string FromWide(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) {
        return std::string();
    }
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0],
                            size, nullptr, nullptr);
    }
    return bytes;
}

std::wstring ToWide(const std::string& bytes, UINT codePage) {
    if (bytes.empty()) {
        return std::wstring();
    }
    const int size =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0],
                            size);
    }
    return wide;
}

std::string ModuleFile(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::string();
        }
        if (length < path.size()) {
            path.resize(length);
            return FromWide(path, CP_ACP);
        }
        path.resize(path.size() * 2);
    }
}

std::string FolderOf(const std::string& file) {
    const size_t separator = file.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : file.substr(0, separator);
}

std::string LastErrorText() {
    char* text = nullptr;
    const DWORD code = GetLastError();
    FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text == nullptr ? "error " + std::to_string(code) : text;
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

const char kPathListSeparator = ';';
const char kPathSeparator = '\\';

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

std::string ProgramFolder() {
    return FolderOf(ModuleFile(nullptr));
}

std::string ControllerFolder() {
    HMODULE controller = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&OrvaneSetModuleFolder), &controller)) {
        return std::string();
    }
    return FolderOf(ModuleFile(controller));
}

std::vector<std::string> CommandLineWords(int, char**) {
    std::vector<std::string> words;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return words;
    }
    for (int i = 1; i < count; ++i) {
        words.push_back(FromWide(arguments[i], CP_UTF8));
    }
    LocalFree(arguments);
    return words;
}

std::string NativePath(const std::string& typed) {
    return FromWide(ToWide(typed, CP_UTF8), CP_ACP);
}

std::string ModuleFileName(const std::string& bareName) {
    return bareName + ".dll";
}

std::FILE* CreateNewFile(const std::string& path) {
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0644);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
    }
    return file;
}

std::string EnvironmentText(const char* name) {
    // The wide environment: the narrow one is in the ANSI code page, which
    // cannot spell every character a user may set.
    const wchar_t* value = _wgetenv(ToWide(name, CP_ACP).c_str());
    return value == nullptr ? std::string() : FromWide(value, CP_UTF8);
}

bool SyncFile(std::FILE* file) {
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

ModuleLoad LoadModuleAsComponent(const std::string&, const std::string& bareName) {
    // The component's own call: a bare name, which the system looks for in
    // the program's folder, the folder named with SetDllDirectory (the
    // module folder), the system folders and PATH.
    ModuleLoad load;
    HMODULE module = LoadLibraryA(bareName.c_str());
    if (module == nullptr) {
        load.error = LastErrorText();
        return load;
    }
    load.handle = module;
    load.path = ModuleFile(module);
    return load;
}

void* ModuleSymbol(const ModuleLoad& module, const char* name) {
    if (module.handle == nullptr) {
        return nullptr;
    }
    // FARPROC to a data pointer: the caller casts it back to the entry
    // point's own type.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module.handle), name));
}

}  // namespace orvane::cli

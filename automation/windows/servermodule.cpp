/*
 * Keeps the loaded library's handle and the module lock count in two file-level variables shared
 * by every ServerModule member. SetHandle must run first, or Path and LoadTypeLibrary find no
 * module.
 */
#include "servermodule.h"

#include <oleauto.h>

namespace orvane::automation {

namespace {
HMODULE g_module = nullptr;
LONG g_locks = 0;
}  // namespace

void ServerModule::SetHandle(HMODULE module) {
    g_module = module;
}

HMODULE ServerModule::Handle() {
    return g_module;
}

std::wstring ServerModule::Path() {
    // Long paths: grow the buffer until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(g_module, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::wstring();
        }
        // A result equal to the buffer size means the name was cut. The buffer doubles from 260 to
        // 520, then 1,040 and so on, and a cut name in a buffer of 32,768 characters or more gives
        // an empty path.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) {
            return std::wstring();
        }
        path.resize(path.size() * 2);
    }
}

HRESULT ServerModule::LoadTypeLibrary(ITypeLib** library) {
    const std::wstring path = Path();
    if (path.empty()) {
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    return LoadTypeLibEx(path.c_str(), REGKIND_NONE, library);
}

void ServerModule::Lock() {
    InterlockedIncrement(&g_locks);
}

void ServerModule::Unlock() {
    InterlockedDecrement(&g_locks);
}

bool ServerModule::Locked() {
    // Exchanging 0 for 0 never changes the count; the call serves only as an atomic read.
    return InterlockedCompareExchange(&g_locks, 0, 0) != 0;
}

}  // namespace orvane::automation

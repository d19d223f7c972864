// What orvane_export keeps for the whole loaded library: its module handle
// and the lock count of live objects and factory locks, which decides
// whether the library may be unloaded. The count changes with interlocked
// operations, so any thread may take and release locks.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <oaidl.h>
#include <windows.h>

#include <string>

namespace orvane::automation {

class ServerModule {
  public:
    static void SetHandle(HMODULE module);
    static HMODULE Handle();
    // The library's full path as the system reports the loaded module's
    // name; empty when it cannot be had.
    static std::wstring Path();
    // The type library of the server's resources (TYPELIB 1), not
    // registered by loading it.
    static HRESULT LoadTypeLibrary(ITypeLib** library);

    static void Lock();
    static void Unlock();
    static bool Locked();
};

// Holds one module lock for its lifetime (one per live object).
class ModuleLock {
  public:
    ModuleLock() { ServerModule::Lock(); }
    ~ModuleLock() { ServerModule::Unlock(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
};

}  // namespace orvane::automation

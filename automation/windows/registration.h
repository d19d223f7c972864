// The registry entries of the server below HKEY_CLASSES_ROOT: its
// application identifier, its class with both ProgIDs, and its type library
// (through the system's type library registration).
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace orvane::automation {

// Writes the application identifier entries, then the class entries (the
// class key removed whole first, so that nothing of an earlier
// registration stays) and the type library; stops at the first failure.
HRESULT RegisterServer();
// Removes the class entries and the type library registration, then the
// application identifier entries, as far as it can; the first failure is
// the answer. The keys "CLSID" and "AppID" themselves stay.
HRESULT UnregisterServer();

}  // namespace orvane::automation

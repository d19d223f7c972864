// The exports of the in-process server orvane_export (listed in
// orvane_export.def): the class object, whether the library may be unloaded,
// and its registration.
#define WIN32_LEAN_AND_MEAN
#include <objbase.h>
#include <windows.h>

#include "classfactory.h"
#include "orvane_export_idl.h"
#include "registration.h"
#include "servermodule.h"

using orvane::automation::ClassFactory;
using orvane::automation::ServerModule;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ServerModule::SetHandle(instance);
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, LPVOID* object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!IsEqualCLSID(classId, CLSID_CatlTransaction)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return ClassFactory::Instance().QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() {
    return ServerModule::Locked() ? S_FALSE : S_OK;
}

STDAPI DllRegisterServer() {
    return orvane::automation::RegisterServer();
}

STDAPI DllUnregisterServer() {
    return orvane::automation::UnregisterServer();
}

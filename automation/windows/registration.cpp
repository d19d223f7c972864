/*
 * Writes and removes the registry entries under HKEY_CLASSES_ROOT through which COM finds the
 * server: the application identifier, the class with its ProgIDs and in-process server path, and
 * the type library. RegisterServer runs its three steps in order and stops at the first failure,
 * leaving earlier entries in place. UnregisterServer runs every removal step regardless and
 * reports the first failure. Each entry goes through Write or RemoveTree, which turn Win32 status
 * codes into HRESULTs.
 */
#include "registration.h"

#include <oleauto.h>

#include <string>

#include "orvane_export_idl.h"
#include "servermodule.h"

namespace orvane::automation {

namespace {

const wchar_t kVersionedProgId[] = L"orvane_export.atlTransaction.1";
const wchar_t kProgId[] = L"orvane_export.atlTransaction";
const wchar_t kFriendlyName[] = L"CatlTransaction Object";
const wchar_t kThreadingModel[] = L"apartment";
const wchar_t kApplicationName[] = L"orvane_export";
const wchar_t kModuleApplicationKey[] = L"AppID\\orvane_export.DLL";

// The server's application identifier, {F604B17C-6C34-4B61-8099-81D95FAAF8D7}.
const GUID kApplicationId = {
    0xf604b17c, 0x6c34, 0x4b61, {0x80, 0x99, 0x81, 0xd9, 0x5f, 0xaa, 0xf8, 0xd7}};

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
std::wstring Braced(REFGUID guid) {
    // 39 wide characters hold the 38 of a braced GUID plus the terminator.
    wchar_t text[39] = L"";
    StringFromGUID2(guid, text, 39);
    return text;
}

std::wstring ClassKey() {
    return L"CLSID\\" + Braced(CLSID_CatlTransaction);
}

std::wstring ApplicationKey() {
    return L"AppID\\" + Braced(kApplicationId);
}

// One entry below HKEY_CLASSES_ROOT: a string value (the default value when
// `name` is null), or the key alone when `value` is null.
HRESULT Write(const std::wstring& key, const wchar_t* name, const wchar_t* value) {
    HKEY handle = nullptr;
    // RegCreateKeyExW opens the key if it exists and otherwise creates it, along with any missing
    // parent keys.
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &handle, nullptr);
    if (rc == ERROR_SUCCESS && value != nullptr) {
        // The size counts the terminator: "apartment" has 9 characters, so (9 + 1) × 2 = 20 bytes.
        const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
        rc = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
    }
    // The handle is closed whether or not setting the value succeeded.
    if (handle != nullptr) {
        RegCloseKey(handle);
    }
    // ERROR_SUCCESS maps to S_OK.
    return HRESULT_FROM_WIN32(rc);
}

// Removes a key with everything below it; a key that is not there is fine.
HRESULT RemoveTree(const std::wstring& key) {
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(rc);
}

HRESULT RegisterApplication() {
    HRESULT hr = Write(ApplicationKey(), nullptr, kApplicationName);
    if (SUCCEEDED(hr)) {
        hr = Write(kModuleApplicationKey, L"AppID", Braced(kApplicationId).c_str());
    }
    return hr;
}

HRESULT RegisterServerClass(const std::wstring& serverPath) {
    const std::wstring classKey = ClassKey();
    // Removing the whole class key first means no subkey from an earlier registration survives
    // beside the new entries.
    HRESULT hr = RemoveTree(classKey);
    if (FAILED(hr)) {
        return hr;
    }
    const std::wstring classId = Braced(CLSID_CatlTransaction);
    const std::wstring libraryId = Braced(LIBID_orvane_export);
    const std::wstring applicationId = Braced(kApplicationId);
    const std::wstring versioned = kVersionedProgId;
    const std::wstring independent = kProgId;
    const struct {
        std::wstring key;
        const wchar_t* name;
        const wchar_t* value;
    } entries[] = {
        {versioned, nullptr, kFriendlyName},
        {versioned + L"\\CLSID", nullptr, classId.c_str()},
        {independent, nullptr, kFriendlyName},
        {independent + L"\\CLSID", nullptr, classId.c_str()},
        {independent + L"\\CurVer", nullptr, kVersionedProgId},
        {classKey, nullptr, kFriendlyName},
        {classKey + L"\\ProgID", nullptr, kVersionedProgId},
        {classKey + L"\\VersionIndependentProgID", nullptr, kProgId},
        {classKey + L"\\Programmable", nullptr, nullptr},
        {classKey + L"\\InprocServer32", nullptr, serverPath.c_str()},
        {classKey + L"\\InprocServer32", L"ThreadingModel", kThreadingModel},
        {classKey, L"AppID", applicationId.c_str()},
        {classKey + L"\\TypeLib", nullptr, libraryId.c_str()},
    };
    // Entries are written in array order and the loop stops at the first failure; the c_str()
    // pointers stay valid because their strings outlive the array.
    for (const auto& entry : entries) {
        hr = Write(entry.key, entry.name, entry.value);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT RegisterTypeLibrary(const std::wstring& serverPath) {
    ITypeLib* library = nullptr;
    HRESULT hr = ServerModule::LoadTypeLibrary(&library);
    if (FAILED(hr)) {
        return hr;
    }
    // The declaration takes the path as changeable; it is only read.
    hr = RegisterTypeLib(library, const_cast<OLECHAR*>(serverPath.c_str()), nullptr);
    library->Release();
    return hr;
}

HRESULT UnregisterTypeLibrary() {
    ITypeLib* library = nullptr;
    HRESULT hr = ServerModule::LoadTypeLibrary(&library);
    if (FAILED(hr)) {
        return hr;
    }
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) {
        library->Release();
        return hr;
    }
    // Removing a registration that is not there is no failure.
    const std::wstring key = L"TypeLib\\" + Braced(attributes->guid) + L"\\" +
                             std::to_wstring(attributes->wMajorVerNum) + L"." +
                             std::to_wstring(attributes->wMinorVerNum);
    HKEY handle = nullptr;
    // Checking the key first keeps hr at the S_OK from GetLibAttr when the library is not
    // registered, so UnRegisterTypeLib runs only for a registration that exists.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
        RegCloseKey(handle);
        hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                               attributes->lcid, attributes->syskind);
    }
    // The attributes are handed back to the library that produced them before the library itself
    // is released.
    library->ReleaseTLibAttr(attributes);
    library->Release();
    return hr;
}

// Keeps the first failure of a series of steps that all run.
class FirstFailure {
  public:
    // Only the first failed HRESULT is kept; later results, failed or not, leave it unchanged.
    void Note(HRESULT hr) {
        if (SUCCEEDED(result_) && FAILED(hr)) {
            result_ = hr;
        }
    }
    HRESULT Result() const { return result_; }

  private:
    HRESULT result_ = S_OK;
};

}  // namespace

HRESULT RegisterServer() {
    const std::wstring serverPath = ServerModule::Path();
    // Without the module's own path, no InprocServer32 value can be written, so nothing is
    // registered.
    if (serverPath.empty()) {
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    HRESULT hr = RegisterApplication();
    if (SUCCEEDED(hr)) {
        hr = RegisterServerClass(serverPath);
    }
    if (SUCCEEDED(hr)) {
        hr = RegisterTypeLibrary(serverPath);
    }
    return hr;
}

HRESULT UnregisterServer() {
    FirstFailure outcome;
    // Each removal runs even after an earlier one fails, so one failing step does not leave the
    // remaining entries registered.
    outcome.Note(RemoveTree(ClassKey()));
    outcome.Note(RemoveTree(kVersionedProgId));
    outcome.Note(RemoveTree(kProgId));
    outcome.Note(UnregisterTypeLibrary());
    outcome.Note(RemoveTree(ApplicationKey()));
    outcome.Note(RemoveTree(kModuleApplicationKey));
    return outcome.Result();
}

}  // namespace orvane::automation

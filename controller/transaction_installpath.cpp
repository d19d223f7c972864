// The installation folder from the registration of the automation server's
// class in the registry.
#include <cstring>

#include "platform/platform.h"
#include "transaction.h"

namespace orvaneClient {

using orvane::platform::ClassesRootRead;

namespace {
const char16_t kProgId[] = u"orvane_export.atlTransaction.1";
const uint32_t kRegisteredPathSize = 255;
}  // namespace

bool Transaction::GetPathProgId(char* path) {
    path[0] = '\0';
    char registered[kRegisteredPathSize] = "";
    bool found = ReadRegedit(kProgId, registered, sizeof(registered));
    std::strcpy(path, registered);
    return found;
}

bool Transaction::ReadRegedit(const char16_t* progId, char* path, uint32_t size) {
    if (size < kRegisteredPathSize) {
        return false;
    }
    orvane::String classId;
    if (!orvane::platform::ClassIdFromProgId(progId, &classId)) {
        return false;
    }
    // "InprocServer" stands in only for a class without an "InprocServer32"
    // key: a key that is there but unreadable ends the lookup, since the
    // older key may name a folder the class no longer uses.
    const orvane::String keys[] = {"CLSID\\" + classId + "\\InprocServer32",
                                   "CLSID\\" + classId + "\\InprocServer"};
    ClassesRootRead outcome = ClassesRootRead::KeyNotOpened;
    for (const orvane::String& key : keys) {
        outcome = orvane::platform::ReadClassesRootDefault(key, path, size);
        if (outcome != ClassesRootRead::KeyNotOpened) {
            break;
        }
    }
    if (outcome != ClassesRootRead::Read) {
        path[0] = '\0';
        return false;
    }
    // The registered value is the server library's full path: keep its folder.
    char* cut = nullptr;
    for (char* c = path; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/') {
            cut = c;
        }
    }
    if (cut != nullptr) {
        *cut = '\0';
    }
    return true;
}

}  // namespace orvaneClient

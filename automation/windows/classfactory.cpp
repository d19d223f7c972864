/*
 * Serves as the entry point through which COM creates objects: Instance returns one static
 * factory, CreateInstance passes each request to CatlTransactionObject::Create, and LockServer
 * locks or unlocks the server module.
 */
#include "classfactory.h"

#include "atltransactionobject.h"
#include "servermodule.h"

namespace orvane::automation {

ClassFactory& ClassFactory::Instance() {
    static ClassFactory factory;
    return factory;
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // No AddRef is needed, since the factory's reference count is fixed.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    return CatlTransactionObject::Create(outer, iid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ServerModule::Lock();
    } else {
        ServerModule::Unlock();
    }
    return S_OK;
}

}  // namespace orvane::automation

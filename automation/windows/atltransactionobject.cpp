/*
 * Implements the COM object declared alongside it. Create loads the interface and class type
 * information from the server's type library, builds the object holding one reference and hands
 * out the requested interface. OwnUnknown holds the identity and the count in references_, while
 * the object's public IUnknown methods forward to controlling_, which is the outer object when
 * aggregated. IDispatch calls are resolved through the type information to the IatlTransaction
 * methods. Each of those turns BSTRs into UTF-16 views, calls core_, and returns its strings as
 * new BSTRs, inside Contained so that a thrown exception becomes an HRESULT.
 */
#include "atltransactionobject.h"

#include <oleauto.h>

#include <string>
#include <string_view>

#include "noexcept_boundary.h"
#include "scriptarguments.h"

namespace orvane::automation {

namespace {

// The reinterpret_casts between OLECHAR and char16_t below rely on these sizes being equal.
static_assert(sizeof(OLECHAR) == sizeof(char16_t), "BSTRs hold UTF-16 units");

// A BSTR as text; a null BSTR is the empty text.
std::u16string_view View(BSTR text) {
    // SysStringLen counts units without the terminator and gives 0 for a null BSTR, so the view is
    // then empty with a null data pointer, which string_view accepts.
    return std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// A new BSTR for the client, who owns and frees it.
HRESULT Hand(const std::u16string& text, BSTR* out) {
    *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
    // SysAllocStringLen copies size() units and appends a terminator; an empty text yields an
    // empty BSTR, so null here means only that allocation failed.
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Runs a method's body; nothing thrown may reach the client, and the only
// thing that can be thrown is exhausted memory.
template <typename Body>
HRESULT Contained(Body&& body) {
    // The second callable supplies the HRESULT reported in place of an exception.
    return shared::CallContained(body, []() -> HRESULT { return E_OUTOFMEMORY; });
}

// The type information of the interface and of the class, from the type
// library in the server's own resources; released unless taken.
struct TypeInfos {
    // A taker of either pointer sets the field to null so the destructor skips it; Create does
    // this after handing both to the constructor.
    ITypeInfo* forInterface = nullptr;
    ITypeInfo* forClass = nullptr;
    TypeInfos() = default;
    TypeInfos(const TypeInfos&) = delete;
    TypeInfos& operator=(const TypeInfos&) = delete;
    ~TypeInfos() {
        if (forInterface != nullptr) {
            forInterface->Release();
        }
        if (forClass != nullptr) {
            forClass->Release();
        }
    }
};

// If the interface lookup fails, the class lookup is skipped; if only the class lookup fails,
// forInterface is already set and the caller's TypeInfos releases it. After a successful load the
// library is released on every path.
HRESULT LoadTypeInfos(TypeInfos& infos) {
    ITypeLib* library = nullptr;
    HRESULT hr = ServerModule::LoadTypeLibrary(&library);
    if (FAILED(hr)) {
        return hr;
    }
    hr = library->GetTypeInfoOfGuid(IID_IatlTransaction, &infos.forInterface);
    if (SUCCEEDED(hr)) {
        hr = library->GetTypeInfoOfGuid(CLSID_CatlTransaction, &infos.forClass);
    }
    library->Release();
    return hr;
}

}  // namespace

HRESULT CatlTransactionObject::Create(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // An outer object may only ask for IUnknown, and it then receives own_, the inner IUnknown,
    // which does not delegate.
    if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) {
        return CLASS_E_NOAGGREGATION;
    }
    return Contained([&]() -> HRESULT {
        TypeInfos infos;
        HRESULT hr = LoadTypeInfos(infos);
        if (FAILED(hr)) {
            return hr;
        }
        // If new throws, infos still owns both pointers and releases them; ownership moves to the
        // object only once it is built, and its destructor releases them.
        auto* created = new CatlTransactionObject(outer, infos.forInterface, infos.forClass);
        infos.forInterface = nullptr;
        infos.forClass = nullptr;
        // The creation's own reference goes once the client holds its own.
        hr = created->own_.QueryInterface(iid, object);
        // Worked count: references_ starts at 1, a successful QueryInterface raises it to 2 and
        // this Release brings it back to 1, held by the client. If QueryInterface fails it sets
        // *object to null, and this Release brings the count to 0 and deletes the object.
        created->own_.Release();
        return hr;
    });
}

// controlling_ points to the outer object when aggregated and otherwise to own_, so an
// unaggregated object keeps its whole count in references_.
CatlTransactionObject::CatlTransactionObject(IUnknown* outer, ITypeInfo* interfaceInfo,
                                             ITypeInfo* classInfo)
    : own_(*this),
      controlling_(outer != nullptr ? outer : &own_),
      interfaceInfo_(interfaceInfo),
      classInfo_(classInfo) {}

// Reached only from OwnUnknown::Release at a count of zero; releases the two type informations
// that Create handed over.
CatlTransactionObject::~CatlTransactionObject() {
    interfaceInfo_->Release();
    classInfo_->Release();
}

HRESULT CatlTransactionObject::OwnUnknown::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // IatlTransaction and IDispatch yield the same pointer, since the dual interface derives from
    // IDispatch.
    if (IsEqualIID(iid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(this);
    } else if (IsEqualIID(iid, IID_IatlTransaction) || IsEqualIID(iid, IID_IDispatch)) {
        *object = static_cast<IatlTransaction*>(&owner_);
    } else if (IsEqualIID(iid, IID_IProvideClassInfo)) {
        *object = static_cast<IProvideClassInfo*>(&owner_);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The AddRef goes through the interface handed out: for IUnknown it raises references_
    // directly, for the others it passes through controlling_, so an aggregated object adds the
    // reference to the outer object.
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG CatlTransactionObject::OwnUnknown::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&owner_.references_));
}

ULONG CatlTransactionObject::OwnUnknown::Release() {
    // The returned value comes from the decrement itself, so nothing in the object is read after
    // delete.
    const LONG left = InterlockedDecrement(&owner_.references_);
    if (left == 0) {
        // The embedded Transaction goes without FinalizeClass.
        delete &owner_;
    }
    return static_cast<ULONG>(left);
}

// Routing all three IUnknown methods through controlling_ gives an aggregated object the outer
// object's identity and reference count.
HRESULT CatlTransactionObject::QueryInterface(REFIID iid, void** object) {
    return controlling_->QueryInterface(iid, object);
}

ULONG CatlTransactionObject::AddRef() {
    return controlling_->AddRef();
}

ULONG CatlTransactionObject::Release() {
    return controlling_->Release();
}

HRESULT CatlTransactionObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 1;
    return S_OK;
}

HRESULT CatlTransactionObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    // Only index 0 exists; the locale is not used.
    if (index != 0) {
        return DISP_E_BADINDEX;
    }
    // The caller gets its own reference and must release it.
    interfaceInfo_->AddRef();
    *info = interfaceInfo_;
    return S_OK;
}

HRESULT CatlTransactionObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                             DISPID* ids) {
    // IDispatch requires IID_NULL; names are resolved against the interface's type information, so
    // they are the type library's method and parameter names.
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    return DispGetIDsOfNames(interfaceInfo_, names, count, ids);
}

HRESULT CatlTransactionObject::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    return Contained([&]() -> HRESULT {
        ScriptArguments arguments;
        if (params != nullptr) {
            arguments.Prepare(interfaceInfo_, id, *params);
        }
        // DispInvoke calls the IatlTransaction method through this pointer's virtual table,
        // matching the member id against interfaceInfo_, and receives the prepared argument list
        // instead of params.
        HRESULT hr = DispInvoke(static_cast<IatlTransaction*>(this), interfaceInfo_, id, flags,
                                params != nullptr ? arguments.Params() : nullptr, result, exception,
                                argumentError);
        if (SUCCEEDED(hr)) {
            // WriteBack runs only after a successful invocation.
            arguments.WriteBack();
        }
        return hr;
    });
}

HRESULT CatlTransactionObject::GetClassInfo(ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    // The caller gets its own reference to the class information.
    classInfo_->AddRef();
    *info = classInfo_;
    return S_OK;
}

HRESULT CatlTransactionObject::Init_t() {
    return Contained([&]() -> HRESULT {
        core_.Init_t();
        return S_OK;
    });
}

HRESULT CatlTransactionObject::Final_t() {
    return Contained([&]() -> HRESULT {
        core_.Final_t();
        return S_OK;
    });
}

HRESULT CatlTransactionObject::SendFile(BSTR numero_transaccion, BSTR nombre_archivo, int* r,
                                        BSTR* a) {
    if (r == nullptr || a == nullptr) {
        return E_POINTER;
    }
    *a = nullptr;
    return Contained([&]() -> HRESULT {
        std::u16string answer;
        core_.SendFile(View(numero_transaccion), View(nombre_archivo), *r, answer);
        // *r is already written by the core, so it holds the status even when Hand reports
        // E_OUTOFMEMORY.
        return Hand(answer, a);
    });
}

HRESULT CatlTransactionObject::ReceiveFile(BSTR parametroConsulta, int* r,
                                           BSTR* respuestaConsulta) {
    if (r == nullptr || respuestaConsulta == nullptr) {
        return E_POINTER;
    }
    *respuestaConsulta = nullptr;
    return Contained([&]() -> HRESULT {
        std::u16string answer;
        core_.ReceiveFile(View(parametroConsulta), *r, answer);
        return Hand(answer, respuestaConsulta);
    });
}

HRESULT CatlTransactionObject::SetPathApplication(BSTR a) {
    // Each setter hands its CatlTransaction member to Store, which converts the BSTR and runs the
    // call inside Contained.
    return Store(&CatlTransaction::SetPathApplication, a);
}

HRESULT CatlTransactionObject::SetRuc(BSTR a) {
    return Store(&CatlTransaction::SetRuc, a);
}

HRESULT CatlTransactionObject::SetUsuario(BSTR a) {
    return Store(&CatlTransaction::SetUsuario, a);
}

HRESULT CatlTransactionObject::SetPassword(BSTR a) {
    return Store(&CatlTransaction::SetPassword, a);
}

HRESULT CatlTransactionObject::SetCodigoEnvio(BSTR a) {
    return Store(&CatlTransaction::SetCodigoEnvio, a);
}

HRESULT CatlTransactionObject::Store(Setter setter, BSTR text) {
    return Contained([&]() -> HRESULT {
        (core_.*setter)(View(text));
        return S_OK;
    });
}

// Shared by EncryptString and DecryptString: the member pointer picks the CatlTransaction method,
// with the same pointer checks and BSTR handling as SendFile.
HRESULT CatlTransactionObject::Cipher(CipherMethod method, BSTR cadena, int* r, BSTR* resultado) {
    if (r == nullptr || resultado == nullptr) {
        return E_POINTER;
    }
    *resultado = nullptr;
    return Contained([&]() -> HRESULT {
        std::u16string result;
        (core_.*method)(View(cadena), *r, result);
        return Hand(result, resultado);
    });
}

HRESULT CatlTransactionObject::Sum(int a, int b, int* c) {
    if (c == nullptr) {
        return E_POINTER;
    }
    // Not run inside Contained: the core only adds two integers and allocates nothing.
    core_.Sum(a, b, *c);
    return S_OK;
}

HRESULT CatlTransactionObject::GetPathInterop(int* r, BSTR* pathInterop) {
    if (r == nullptr || pathInterop == nullptr) {
        return E_POINTER;
    }
    *pathInterop = nullptr;
    return Contained([&]() -> HRESULT {
        std::u16string path;
        core_.GetPathInterop(*r, path);
        return Hand(path, pathInterop);
    });
}

HRESULT CatlTransactionObject::EncryptString(BSTR cadena, int* r, BSTR* resultado) {
    return Cipher(&CatlTransaction::EncryptString, cadena, r, resultado);
}

HRESULT CatlTransactionObject::DecryptString(BSTR cadena, int* r, BSTR* resultado) {
    return Cipher(&CatlTransaction::DecryptString, cadena, r, resultado);
}

HRESULT CatlTransactionObject::SaveProxySetting(BSTR fileProperties, BSTR pActive, BSTR pIp,
                                                BSTR pPort, BSTR pUsr, BSTR pPwd) {
    // With no out-pointers, the only failure this can report is exhausted memory while converting
    // the six texts.
    return Contained([&]() -> HRESULT {
        core_.SaveProxySetting(View(fileProperties), View(pActive), View(pIp), View(pPort),
                               View(pUsr), View(pPwd));
        return S_OK;
    });
}

}  // namespace orvane::automation

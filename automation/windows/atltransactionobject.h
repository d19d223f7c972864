// CatlTransactionObject: the COM object of the class "orvane_export.atlTransaction"
// over CatlTransaction. It implements IatlTransaction, IDispatch (the same
// implementation, the interface being dual, taken from the type library) and
// IProvideClassInfo, and may be aggregated.
//
// Apartment-threaded: COM delivers every call on the thread of the
// apartment that created it, one at a time; the object takes no lock. Every
// method answers S_OK with its results in out-values; only a missing
// out-pointer (E_POINTER) or exhausted memory (E_OUTOFMEMORY) is reported
// through the HRESULT.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <ocidl.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "atltransaction.h"
#include "orvane_export_idl.h"
#include "servermodule.h"

namespace orvane::automation {

class CatlTransactionObject final : public IatlTransaction, public IProvideClassInfo {
  public:
    // Makes a new object and hands out its interface `iid`. With an outer
    // object the new one is aggregated and only IUnknown (its own, which the
    // outer object keeps) may be asked for.
    static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

    CatlTransactionObject(const CatlTransactionObject&) = delete;
    CatlTransactionObject& operator=(const CatlTransactionObject&) = delete;

    // IUnknown, delegated to the controlling object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch, from the type library.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

    // IProvideClassInfo.
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;

    // IatlTransaction.
    HRESULT STDMETHODCALLTYPE Init_t() override;
    HRESULT STDMETHODCALLTYPE Final_t() override;
    HRESULT STDMETHODCALLTYPE SendFile(BSTR numero_transaccion, BSTR nombre_archivo, int* r,
                                       BSTR* a) override;
    HRESULT STDMETHODCALLTYPE ReceiveFile(BSTR parametroConsulta, int* r,
                                          BSTR* respuestaConsulta) override;
    HRESULT STDMETHODCALLTYPE SetPathApplication(BSTR a) override;
    HRESULT STDMETHODCALLTYPE SetRuc(BSTR a) override;
    HRESULT STDMETHODCALLTYPE SetUsuario(BSTR a) override;
    HRESULT STDMETHODCALLTYPE SetPassword(BSTR a) override;
    HRESULT STDMETHODCALLTYPE SetCodigoEnvio(BSTR a) override;
    HRESULT STDMETHODCALLTYPE Sum(int a, int b, int* c) override;
    HRESULT STDMETHODCALLTYPE GetPathInterop(int* r, BSTR* pathInterop) override;
    HRESULT STDMETHODCALLTYPE EncryptString(BSTR cadena, int* r, BSTR* resultado) override;
    HRESULT STDMETHODCALLTYPE DecryptString(BSTR cadena, int* r, BSTR* resultado) override;
    HRESULT STDMETHODCALLTYPE SaveProxySetting(BSTR fileProperties, BSTR pActive, BSTR pIp,
                                               BSTR pPort, BSTR pUsr, BSTR pPwd) override;

  private:
    // The object's own IUnknown: the identity and the reference count. It
    // is the controlling IUnknown too, unless the object is aggregated.
    class OwnUnknown final : public IUnknown {
      public:
        explicit OwnUnknown(CatlTransactionObject& owner) : owner_(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;

      private:
        CatlTransactionObject& owner_;
    };

    CatlTransactionObject(IUnknown* outer, ITypeInfo* interfaceInfo, ITypeInfo* classInfo);
    ~CatlTransactionObject();

    using Setter = void (CatlTransaction::*)(std::u16string_view);
    using CipherMethod = void (CatlTransaction::*)(std::u16string_view, int&, std::u16string&);
    HRESULT Store(Setter setter, BSTR text);
    HRESULT Cipher(CipherMethod method, BSTR cadena, int* r, BSTR* resultado);

    ModuleLock moduleLock_;
    OwnUnknown own_;
    IUnknown* controlling_;
    LONG references_ = 1;
    ITypeInfo* interfaceInfo_;
    ITypeInfo* classInfo_;
    CatlTransaction core_;
};

}  // namespace orvane::automation

// The class factory of CatlTransaction: one per loaded library, made on the
// first request and kept until the library is unloaded. Each creation makes
// a new, independent object; a lock on the factory holds the library.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <unknwn.h>
#include <windows.h>

namespace orvane::automation {

class ClassFactory final : public IClassFactory {
  public:
    static ClassFactory& Instance();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The factory lives as long as the library: references do not count.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  private:
    ClassFactory() = default;
};

}  // namespace orvane::automation

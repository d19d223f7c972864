// A C++ client of the registered automation server, in a single-threaded
// apartment: early bound through the interface's virtual table, late bound
// through IDispatch by name, the type information, the class factory with
// aggregation, and the version resource. Run by tests/wine/automation_test.py,
// which registers the server from an installation folder and names it here:
//   ORVANE_AUTOMATION_INSTALL    the installation folder (the server's folder)
//   ORVANE_AUTOMATION_ZIP        a ZIP file to send
//   ORVANE_AUTOMATION_SEND_MARK  a text the acknowledgement of a send holds
#include <gtest/gtest.h>
#define WIN32_LEAN_AND_MEAN
#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>
#include <windows.h>
#include <winver.h>

#include <string>
#include <vector>

#include "orvane_export_idl.h"

namespace {

// GetEnvironmentVariableW returns 0 for an unset variable and a length of 1024 or more when the
// value does not fit the buffer, so both cases give an empty string rather than a truncated value.
std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024] = L"";
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? value : L"";
}

// The copy taken by value is lowercased in place with the system's rules and returned, so two
// paths that differ only in letter case compare equal.
std::wstring Lower(std::wstring text) {
    CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// An owned BSTR.
class Text {
  public:
    Text() = default;
    // SysAllocString copies the wide text into a new BSTR, which this object frees in its
    // destructor.
    explicit Text(const std::wstring& text) : value_(SysAllocString(text.c_str())) {}
    ~Text() { SysFreeString(value_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR get() const { return value_; }
    // Frees whatever is held before handing out the slot, so a callee that writes a fresh BSTR
    // there does not leak the old one; the tests reuse one Text for several out-parameters and
    // rely on this.
    BSTR* out() {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    // A null BSTR reads as an empty string, so str() is safe to call before any value has been
    // written.
    std::wstring str() const { return value_ == nullptr ? L"" : value_; }

  private:
    BSTR value_ = nullptr;
};

// An owned interface pointer.
template <typename T>
class Com {
  public:
    Com() = default;
    ~Com() { reset(); }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return pointer_; }
    T* get() const { return pointer_; }
    // Releases the held interface first, then exposes the slot as void** for CoCreateInstance,
    // QueryInterface and similar calls that store an AddRef'd pointer there.
    void** out() {
        reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    // Nulling after Release makes reset repeatable, so the destructor does nothing after an
    // explicit reset().
    void reset() {
        if (pointer_ != nullptr) {
            pointer_->Release();
            pointer_ = nullptr;
        }
    }

  private:
    T* pointer_ = nullptr;
};

// An export of a loaded library, to be cast to its function type.
void* Symbol(HMODULE module, const char* name) {
    // GetProcAddress returns null when the module has no such export, and callers assert on that
    // before casting and calling.
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

// Creates the registered class in-process and asks for `iid` directly; out() releases whatever
// `object` held before the new pointer is stored, and the HRESULT is left for the test to check.
template <typename T>
HRESULT Create(REFIID iid, Com<T>& object) {
    return CoCreateInstance(CLSID_CatlTransaction, nullptr, CLSCTX_INPROC_SERVER, iid,
                            object.out());
}

// The order matters: the name at index i must map to kFirstDispId + i, both through GetIDsOfNames
// and through the type information's GetNames, so reordering this array changes what two tests
// demand.
const wchar_t* const kMethods[] = {L"Init_t",
                                   L"Final_t",
                                   L"SendFile",
                                   L"ReceiveFile",
                                   L"SetPathApplication",
                                   L"SetRuc",
                                   L"SetUsuario",
                                   L"SetPassword",
                                   L"SetCodigoEnvio",
                                   L"Sum",
                                   L"GetPathInterop",
                                   L"EncryptString",
                                   L"DecryptString",
                                   L"SaveProxySetting"};
// The DISPID expected for the first entry, Init_t; each later method's is one more, e.g. SendFile
// at index 2 must be kFirstDispId + 2.
const DISPID kFirstDispId = 0x60020000;

class AutomationServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test compares against this folder, so a missing or over-long variable stops the
        // test in SetUp.
        install = Environment(L"ORVANE_AUTOMATION_INSTALL");
        ASSERT_FALSE(install.empty()) << "ORVANE_AUTOMATION_INSTALL names no installation";
    }
    bool Exists(const std::wstring& path) {
        // Any attribute value counts as present, so a folder passes as well as a file.
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::wstring install;
};

TEST_F(AutomationServerTest, ProgIdsNameTheClass) {
    // Both the versioned and the version-independent ProgID must resolve to the same class
    // identifier.
    for (const wchar_t* progId :
         {L"orvane_export.atlTransaction.1", L"orvane_export.atlTransaction"}) {
        CLSID classId;
        ASSERT_EQ(CLSIDFromProgID(progId, &classId), S_OK) << progId;
        EXPECT_TRUE(IsEqualCLSID(classId, CLSID_CatlTransaction)) << progId;
    }
}

// The client's usual sequence through the virtual table, without an
// installation path: the registration names the installation.
TEST_F(AutomationServerTest, EarlyBoundSequenceUsesTheRegisteredInstallation) {
    Com<IatlTransaction> t;
    ASSERT_EQ(Create(IID_IatlTransaction, t), S_OK);
    EXPECT_EQ(t->SetRuc(Text(L"20999999991").get()), S_OK);
    EXPECT_EQ(t->SetUsuario(Text(L"DEMOUSR1").get()), S_OK);
    EXPECT_EQ(t->SetPassword(Text(L"demo-clave-1").get()), S_OK);
    EXPECT_EQ(t->SetCodigoEnvio(Text(L"000000000001").get()), S_OK);
    EXPECT_EQ(t->Init_t(), S_OK);

    // -999 matches no success code, so EXPECT_EQ(r, 0) proves the call really wrote the result; r
    // is reset to it before each later call for the same reason.
    int r = -999;
    Text path;
    ASSERT_EQ(t->GetPathInterop(&r, path.out()), S_OK);
    EXPECT_EQ(r, 0);
    // Compared lowercased, so only a difference beyond letter case fails.
    EXPECT_EQ(Lower(path.str()), Lower(install));

    Text answer;
    r = -999;
    ASSERT_EQ(t->SendFile(Text(L"T-0003").get(), Text(Environment(L"ORVANE_AUTOMATION_ZIP")).get(),
                          &r, answer.out()),
              S_OK);
    EXPECT_EQ(r, 0) << answer.str().c_str();
    EXPECT_NE(answer.str().find(Environment(L"ORVANE_AUTOMATION_SEND_MARK")), std::wstring::npos);

    r = -999;
    // answer is reused: out() frees the acknowledgement before ReceiveFile writes the path of the
    // stored response.
    ASSERT_EQ(t->ReceiveFile(Text(L"T-0003").get(), &r, answer.out()), S_OK);
    EXPECT_EQ(r, 0);
    const std::wstring stored = install + L"\\SourceIn\\orvane_response_";
    // Only the prefix of the returned path is fixed by the test; the file it names must then
    // exist.
    EXPECT_EQ(Lower(answer.str().substr(0, stored.size())), Lower(stored));
    EXPECT_TRUE(Exists(answer.str()));

    // Letters of the ANSI code page (Windows-1252 here) both ways.
    const std::wstring secret = L"clave \u00D1and\u00FA \u20AC";
    Text cipher;
    Text clear;
    r = -999;
    ASSERT_EQ(t->EncryptString(Text(secret).get(), &r, cipher.out()), S_OK);
    EXPECT_EQ(r, 0);
    // The secret has 13 characters; the cipher must be longer than 20, so a result that merely
    // echoed the input would fail.
    EXPECT_GT(SysStringLen(cipher.get()), 20u);
    r = -999;
    ASSERT_EQ(t->DecryptString(cipher.get(), &r, clear.out()), S_OK);
    EXPECT_EQ(r, 0);
    // Decryption must restore the exact wide string, including the characters outside ASCII.
    EXPECT_EQ(clear.str(), secret);

    int c = 0;
    // The sum comes back through the third parameter; the HRESULT only reports the call.
    EXPECT_EQ(t->Sum(2, 3, &c), S_OK);
    EXPECT_EQ(c, 5);

    // A missing out-pointer is the one failure a call reports.
    EXPECT_EQ(t->Sum(2, 3, nullptr), E_POINTER);
    EXPECT_EQ(t->GetPathInterop(&r, nullptr), E_POINTER);
    EXPECT_EQ(t->SendFile(nullptr, nullptr, nullptr, answer.out()), E_POINTER);

    // After Final_t the event log must exist under the name visor_sucesos.log and not under
    // orvane_sucesos.log.
    EXPECT_EQ(t->Final_t(), S_OK);
    EXPECT_TRUE(Exists(install + L"\\visor_sucesos.log"));
    EXPECT_FALSE(Exists(install + L"\\orvane_sucesos.log"));
}

// Late binding as a scripting host does it: names to DISPIDs, and Invoke
// with arguments by reference to VARIANTs, by value, or by reference to the
// parameter's own type.
class LateBound : public AutomationServerTest {
  protected:
    void SetUp() override {
        // The base check of the installation variable runs first; object then holds the IDispatch
        // of a fresh instance for each test.
        AutomationServerTest::SetUp();
        ASSERT_EQ(Create(IID_IDispatch, object), S_OK);
    }
    DISPID Id(const wchar_t* name) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        // A failed lookup records a non-fatal failure, and the caller gets whatever the call left
        // in id, which starts as DISPID_UNKNOWN.
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        return id;
    }
    // Arguments in the order of the parameters (Invoke takes them reversed).
    HRESULT Call(const wchar_t* name, std::vector<VARIANT> arguments) {
        // For Sum(2, 3, &c) the array handed to Invoke is {&c, 3, 2}. These are shallow copies, so
        // any BSTR or reference inside stays owned by the caller, which is why only the result is
        // cleared here.
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        // No named arguments: the named-argument array is null and its count is zero, so every
        // argument is positional.
        DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VARIANT result;
        VariantInit(&result);
        UINT error = 0;
        HRESULT hr = object->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                    &params, &result, nullptr, &error);
        // The methods report through their pointer parameters; whatever Invoke put in the return
        // VARIANT is freed and dropped.
        VariantClear(&result);
        return hr;
    }
    static VARIANT Integer(LONG value) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_I4;
        V_I4(&v) = value;
        return v;
    }
    // A VT_BYREF|VT_VARIANT pointing at the caller's VARIANT, the form a scripting host uses for a
    // variable; the server writes its result into `variable` itself.
    static VARIANT Reference(VARIANT* variable) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&v) = variable;
        return v;
    }
    Com<IDispatch> object;
};

TEST_F(LateBound, DispIdsAreTheAutomaticOnesInOrder) {
    // All 14 names must map to consecutive DISPIDs from kFirstDispId, and an unknown name must
    // fail with DISP_E_UNKNOWNNAME.
    for (DISPID index = 0; index < 14; ++index) {
        EXPECT_EQ(Id(kMethods[index]), kFirstDispId + index) << kMethods[index];
    }
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMethod")};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id),
              DISP_E_UNKNOWNNAME);
}

TEST_F(LateBound, PointerParametersTakeScriptArguments) {
    // A script's variable: a reference to a VARIANT, written back as a Long.
    VARIANT c;
    VariantInit(&c);
    ASSERT_EQ(Call(L"Sum", {Integer(2), Integer(3), Reference(&c)}), S_OK);
    EXPECT_EQ(V_VT(&c), VT_I4);
    EXPECT_EQ(V_I4(&c), 5);
    // A variable that held a text before: a result's starting value plays
    // no part.
    VariantClear(&c);
    // c now holds a BSTR; after the call it must hold VT_I4 42, so the server replaces the
    // variable's old content whatever its type (40 + 2).
    V_VT(&c) = VT_BSTR;
    V_BSTR(&c) = SysAllocString(L"before");
    ASSERT_EQ(Call(L"Sum", {Integer(40), Integer(2), Reference(&c)}), S_OK);
    EXPECT_EQ(V_VT(&c), VT_I4);
    EXPECT_EQ(V_I4(&c), 42);
    // Arguments passed as variables for the by-value parameters too.
    VARIANT a = Integer(7);
    // a is passed by reference to a by-value parameter: the result is 7 + 1 = 8, and a still holds
    // 7 afterwards.
    ASSERT_EQ(Call(L"Sum", {Reference(&a), Integer(1), Reference(&c)}), S_OK);
    EXPECT_EQ(V_I4(&c), 8);
    EXPECT_EQ(V_I4(&a), 7);

    // A reference to an int or a LONG, as a C++ client passes one.
    int integer = 0;
    VARIANT byInt;
    // Only the type tag and the pointer are read, so byInt needs no VariantInit; the server must
    // write through a plain int pointer.
    V_VT(&byInt) = VT_BYREF | VT_INT;
    V_INTREF(&byInt) = &integer;
    ASSERT_EQ(Call(L"Sum", {Integer(2), Integer(3), byInt}), S_OK);
    EXPECT_EQ(integer, 5);
    LONG longInteger = 0;
    VARIANT byLong;
    V_VT(&byLong) = VT_BYREF | VT_I4;
    V_I4REF(&byLong) = &longInteger;
    ASSERT_EQ(Call(L"Sum", {Integer(2), Integer(4), byLong}), S_OK);
    EXPECT_EQ(longInteger, 6);

    // By value, as JScript passes everything: accepted, nothing comes back.
    ASSERT_EQ(Call(L"Sum", {Integer(2), Integer(3), Integer(0)}), S_OK);

    // JScript's values for a text result: accepted as well.
    VARIANT text;
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"clave");
    VARIANT empty;
    V_VT(&empty) = VT_BSTR;
    V_BSTR(&empty) = SysAllocString(L"");
    // Both VARIANTs own their BSTRs and are cleared right after; c still holds the Long written by
    // the last Sum.
    EXPECT_EQ(Call(L"EncryptString", {text, Integer(0), empty}), S_OK);
    VariantClear(&text);
    VariantClear(&empty);
    VariantClear(&c);
}

TEST_F(LateBound, TextResultsComeBackIntoVariables) {
    VARIANT r;
    VARIANT path;
    VariantInit(&r);
    VariantInit(&path);
    // Both results arrive by reference, so the server must turn the empty VARIANTs into a VT_I4
    // and a VT_BSTR.
    ASSERT_EQ(Call(L"GetPathInterop", {Reference(&r), Reference(&path)}), S_OK);
    EXPECT_EQ(V_VT(&r), VT_I4);
    EXPECT_EQ(V_I4(&r), 0);
    ASSERT_EQ(V_VT(&path), VT_BSTR);
    EXPECT_EQ(Lower(V_BSTR(&path)), Lower(install));

    VARIANT text;
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"clave \u00D1");
    VARIANT cipher;
    VARIANT clear;
    VariantInit(&cipher);
    VariantInit(&clear);
    ASSERT_EQ(Call(L"EncryptString", {text, Reference(&r), Reference(&cipher)}), S_OK);
    ASSERT_EQ(V_VT(&cipher), VT_BSTR);
    VARIANT cipherValue;
    V_VT(&cipherValue) = VT_BSTR;
    // cipherValue shares cipher's BSTR without copying it, so it is left out of the clearing loop
    // and the string is freed only once, through cipher.
    V_BSTR(&cipherValue) = V_BSTR(&cipher);
    ASSERT_EQ(Call(L"DecryptString", {cipherValue, Reference(&r), Reference(&clear)}), S_OK);
    ASSERT_EQ(V_VT(&clear), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&clear), L"clave \u00D1");
    EXPECT_EQ(V_I4(&r), 0);
    for (VARIANT* v : {&r, &path, &text, &cipher, &clear}) {
        VariantClear(v);
    }
}

TEST_F(LateBound, UnknownMembersAndInterfacesAreRefused) {
    // A DISPID 99 past the first method must give DISP_E_MEMBERNOTFOUND, and a riid other than
    // IID_NULL must give DISP_E_UNKNOWNINTERFACE even for a valid DISPID.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(object->Invoke(kFirstDispId + 99, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                             &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(object->Invoke(kFirstDispId, IID_IUnknown, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                             &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(AutomationServerTest, TypeInformationDescribesInterfaceClassAndLibrary) {
    Com<IDispatch> object;
    ASSERT_EQ(Create(IID_IDispatch, object), S_OK);
    UINT count = 0;
    ASSERT_EQ(object->GetTypeInfoCount(&count), S_OK);
    // One type description is expected: the interface's own.
    EXPECT_EQ(count, 1u);
    Com<ITypeInfo> info;
    ASSERT_EQ(
        object->GetTypeInfo(0, LOCALE_USER_DEFAULT, reinterpret_cast<ITypeInfo**>(info.out())),
        S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualIID(attributes->guid, IID_IatlTransaction));
    // The interface must be dual, so clients can reach the same methods through the virtual table
    // and through Invoke.
    EXPECT_NE(attributes->wTypeFlags & TYPEFLAG_FDUAL, 0);
    // GetTypeAttr allocates the structure, so it is released before the pointer is reused for the
    // class's attributes.
    info->ReleaseTypeAttr(attributes);
    Text name;
    Text help;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, name.out(), help.out(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.str(), L"IatlTransaction");
    EXPECT_EQ(help.str(), L"IatlTransaction Interface");
    for (DISPID index = 0; index < 14; ++index) {
        // GetNames hands back a BSTR that the caller must free, which is done after each
        // comparison.
        BSTR names[1] = {nullptr};
        UINT found = 0;
        ASSERT_EQ(info->GetNames(kFirstDispId + index, names, 1, &found), S_OK);
        EXPECT_STREQ(names[0], kMethods[index]);
        SysFreeString(names[0]);
    }

    Com<ITypeLib> library;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(reinterpret_cast<ITypeLib**>(library.out()), &index),
              S_OK);
    TLIBATTR* libraryAttributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&libraryAttributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(libraryAttributes->guid, LIBID_orvane_export));
    EXPECT_EQ(libraryAttributes->wMajorVerNum, 1);
    EXPECT_EQ(libraryAttributes->wMinorVerNum, 0);
    EXPECT_EQ(libraryAttributes->lcid, 0x409u);
    library->ReleaseTLibAttr(libraryAttributes);
    // -1 asks for the library's own documentation rather than a member's; out() frees the
    // interface name before it is reused.
    ASSERT_EQ(library->GetDocumentation(-1, name.out(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(name.str(), L"orvane_export");

    Com<IProvideClassInfo> provider;
    // IProvideClassInfo leads from the object to its coclass description, checked by kind, class
    // identifier and help text.
    ASSERT_EQ(object->QueryInterface(IID_IProvideClassInfo, provider.out()), S_OK);
    Com<ITypeInfo> classInfo;
    ASSERT_EQ(provider->GetClassInfo(reinterpret_cast<ITypeInfo**>(classInfo.out())), S_OK);
    ASSERT_EQ(classInfo->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_TRUE(IsEqualCLSID(attributes->guid, CLSID_CatlTransaction));
    classInfo->ReleaseTypeAttr(attributes);
    ASSERT_EQ(classInfo->GetDocumentation(MEMBERID_NIL, name.out(), help.out(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(name.str(), L"CatlTransaction");
    EXPECT_EQ(help.str(), L"atlTransaction Class");
}

// An outer object that counts the references its inner one delegates.
class Outer final : public IUnknown {
  public:
    // Answers IUnknown itself, which gives the aggregate its identity, and forwards every other
    // request to the inner object once one exists.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner != nullptr ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // The object lives on the stack, so Release only counts down and never deletes; references
    // starts at 1 for that owner.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    ULONG references = 1;
    IUnknown* inner = nullptr;
};

TEST_F(AutomationServerTest, ClassFactoryMakesIndependentAndAggregatedObjects) {
    Com<IatlTransaction> first;
    ASSERT_EQ(Create(IID_IatlTransaction, first), S_OK);
    // The handle is found only because creating first has already loaded the server into this
    // process.
    HMODULE server = GetModuleHandleW(L"orvane_export.dll");
    ASSERT_NE(server, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    auto getClassObject = reinterpret_cast<GetClassObject>(Symbol(server, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<CanUnloadNow>(Symbol(server, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject, nullptr);
    ASSERT_NE(canUnloadNow, nullptr);

    // 1 is a non-null marker: an interface identifier given as the class must fail, and the output
    // must be set to null.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(IID_IatlTransaction, IID_IClassFactory, &other),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
    Com<IClassFactory> factory;
    Com<IClassFactory> again;
    ASSERT_EQ(getClassObject(CLSID_CatlTransaction, IID_IClassFactory, factory.out()), S_OK);
    ASSERT_EQ(getClassObject(CLSID_CatlTransaction, IID_IClassFactory, again.out()), S_OK);
    // Repeated requests return the same factory object.
    EXPECT_EQ(factory.get(), again.get());

    // Two objects keep their own settings.
    Com<IatlTransaction> second;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IatlTransaction, second.out()), S_OK);
    EXPECT_NE(first.get(), second.get());

    // Aggregated: only IUnknown at creation; the interfaces then delegate
    // to the outer object.
    Outer outer;
    void* refused = reinterpret_cast<void*>(1);
    // With an outer object, any request other than IUnknown must fail with CLASS_E_NOAGGREGATION,
    // leaving the output null.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IatlTransaction, &refused),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    IatlTransaction* inner = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IatlTransaction, reinterpret_cast<void**>(&inner)),
              S_OK);
    // Asking the inner object for IatlTransaction AddRefs the outer one, from 1 to 2;
    // QueryInterface for IUnknown through inner then reaches Outer, going from 2 to 3, and Release
    // brings it back to 2.
    EXPECT_EQ(outer.references, 2u);
    IUnknown* identity = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    int c = 0;
    EXPECT_EQ(inner->Sum(20, 22, &c), S_OK);
    EXPECT_EQ(c, 42);
    // Releasing the interface is delegated as well, returning the outer count to its starting 1.
    inner->Release();
    EXPECT_EQ(outer.references, 1u);

    // Live objects and factory locks keep the library loaded.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    // Releasing the inner object's own IUnknown destroys it; nulling the field stops Outer from
    // forwarding to it afterwards.
    outer.inner->Release();
    outer.inner = nullptr;
    first.reset();
    second.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
    // A lock taken through LockServer keeps the server loaded until it is released with FALSE.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(AutomationServerTest, VersionResourceIsSpanish1001) {
    const std::wstring server = install + L"\\orvane_export.dll";
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(server.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(server.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // With the high and low 16 bits of each DWORD as separate parts, file and product versions
    // must both read 1.0.0.1.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The translation table holds pairs of WORDs, a language and a code page; at least 4 bytes
    // means at least one pair, and the first language must be Spanish.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(PRIMARYLANGID(translation[0]), LANG_SPANISH);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every test runs on this thread in a single-threaded apartment; COM is released only after
    // RUN_ALL_TESTS, once each test's Com<> objects have already released their interfaces.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}

// Arguments of a late-bound call as scripting hosts pass them, made fit for
// the type library's standard dispatch.
//
// VBScript passes a variable as a reference to a VARIANT (VT_BYREF |
// VT_VARIANT) and JScript passes every argument by value; for a pointer
// parameter (int*, BSTR*) the standard dispatch accepts only a reference to
// exactly the type it expects (VT_I4 for int) and answers "Type mismatch"
// otherwise. The pointer parameters of IatlTransaction are all results (the
// int* ones marked [in] too: the methods write them and never read them),
// so ScriptArguments gives each such parameter a value of its own type,
// zero or the empty text, passes a reference to it, and after the call
// writes the result into the caller's variable. An argument given by value
// receives nothing back: the caller has no variable. A reference to an int
// (VT_BYREF | VT_INT) is passed on as the reference to a 32-bit integer
// that it is. Early-bound clients see the interface unchanged.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <oaidl.h>
#include <windows.h>

#include <vector>

namespace orvane::automation {

class ScriptArguments {
  public:
    ScriptArguments() = default;
    ScriptArguments(const ScriptArguments&) = delete;
    ScriptArguments& operator=(const ScriptArguments&) = delete;
    // Frees the texts that were not handed to the caller.
    ~ScriptArguments();

    // Prepares the arguments `given` for a call of the method `id` that
    // `info` describes. An unknown method, named arguments or a wrong count
    // are left for the dispatch to report.
    void Prepare(ITypeInfo* info, DISPID id, const DISPPARAMS& given);
    // The arguments to hand to the dispatch: the prepared ones, or those
    // given when nothing needed preparing.
    DISPPARAMS* Params();
    // After a successful call: the results into the caller's variables.
    void WriteBack();

  private:
    // A value of the parameter's own type in place of an argument.
    struct Slot {
        VARTYPE type = VT_EMPTY;      // VT_I4 or VT_BSTR; VT_EMPTY: none
        VARIANT* variable = nullptr;  // the caller's variable, if any
        LONG integer = 0;
        BSTR text = nullptr;
    };
    void PrepareFor(const FUNCDESC& function, const DISPPARAMS& given);
    // False when the argument passes unchanged.
    bool Adapt(const ELEMDESC& parameter, VARIANTARG& argument, Slot& slot);

    DISPPARAMS given_ = {};
    DISPPARAMS prepared_ = {};
    std::vector<VARIANTARG> arguments_;
    std::vector<Slot> slots_;
    bool changed_ = false;
};

}  // namespace orvane::automation

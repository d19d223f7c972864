/*
 * Rewrites the arguments of a late-bound call so that each pointer parameter receives a reference
 * to exactly its pointed type. Prepare finds the method's FUNCDESC through FunctionDescription,
 * and PrepareFor copies the arguments and retypes them one by one through Adapt. Params then hands
 * either the copy or the original array to the dispatch, and WriteBack moves each slot's result
 * into the script's variable. The slots own their texts until WriteBack hands them over or the
 * destructor frees them.
 */
#include "scriptarguments.h"

#include <oleauto.h>

namespace orvane::automation {

namespace {

// This is what lets a reference to an int (VT_BYREF | VT_INT) be retyped in place as a reference
// to VT_I4, with no copy.
static_assert(sizeof(INT) == sizeof(LONG), "an int is a 32-bit integer");

// What a pointer parameter points to, when the dispatch cannot fill it from
// a script's argument: VT_I4 for an integer, VT_BSTR for a text; VT_EMPTY
// for any other parameter.
VARTYPE PointedType(const ELEMDESC& parameter) {
    const TYPEDESC& type = parameter.tdesc;
    // A by-value parameter, or a pointer without a pointed type, gives VT_EMPTY, so its argument
    // passes unchanged.
    if (type.vt != VT_PTR || type.lptdesc == nullptr) {
        return VT_EMPTY;
    }
    switch (type.lptdesc->vt) {
        case VT_INT:
        case VT_I4:
            return VT_I4;
        case VT_BSTR:
            return VT_BSTR;
        default:
            return VT_EMPTY;
    }
}

// The description of method `id`, released when the object goes.
class FunctionDescription {
  public:
    // Searches the functions in order for the first whose member id is `id`, and releases each
    // non-matching description at once. Get() stays null when GetTypeAttr fails or nothing
    // matches. The ITypeInfo gets no reference here, so it must outlive the object.
    FunctionDescription(ITypeInfo* info, DISPID id) : info_(info) {
        TYPEATTR* attributes = nullptr;
        if (FAILED(info->GetTypeAttr(&attributes))) {
            return;
        }
        const WORD count = attributes->cFuncs;
        info->ReleaseTypeAttr(attributes);
        for (UINT index = 0; index < count && function_ == nullptr; ++index) {
            FUNCDESC* function = nullptr;
            if (FAILED(info->GetFuncDesc(index, &function))) {
                continue;
            }
            if (function->memid == id) {
                function_ = function;
            } else {
                info->ReleaseFuncDesc(function);
            }
        }
    }
    ~FunctionDescription() {
        if (function_ != nullptr) {
            info_->ReleaseFuncDesc(function_);
        }
    }
    FunctionDescription(const FunctionDescription&) = delete;
    FunctionDescription& operator=(const FunctionDescription&) = delete;
    const FUNCDESC* Get() const { return function_; }

  private:
    ITypeInfo* info_;
    FUNCDESC* function_ = nullptr;
};

}  // namespace

ScriptArguments::~ScriptArguments() {
    for (Slot& slot : slots_) {
        SysFreeString(slot.text);
    }
}

void ScriptArguments::Prepare(ITypeInfo* info, DISPID id, const DISPPARAMS& given) {
    given_ = given;
    FunctionDescription function(info, id);
    if (function.Get() != nullptr) {
        PrepareFor(*function.Get(), given);
    }
}

void ScriptArguments::PrepareFor(const FUNCDESC& function, const DISPPARAMS& given) {
    // When this returns early, changed_ stays false, so Params returns the arguments as given and
    // the dispatch reports the mismatch itself.
    if (given.cNamedArgs != 0 || given.cArgs != static_cast<UINT>(function.cParams)) {
        return;
    }
    const UINT count = given.cArgs;
    // The caller's array is never altered; given_ still points to it.
    arguments_.assign(given.rgvarg, given.rgvarg + count);
    // Made whole before any address of a slot is taken.
    slots_.assign(count, Slot());
    // The arguments come last to first.
    for (UINT index = 0; index < count; ++index) {
        // With three parameters, arguments_[0] pairs with parameter 2 and arguments_[2] with
        // parameter 0.
        const ELEMDESC& parameter = function.lprgelemdescParam[count - 1 - index];
        if (Adapt(parameter, arguments_[index], slots_[index])) {
            changed_ = true;
        }
    }
    prepared_ = given;
    prepared_.rgvarg = arguments_.data();
}

bool ScriptArguments::Adapt(const ELEMDESC& parameter, VARIANTARG& argument, Slot& slot) {
    const VARTYPE type = PointedType(parameter);
    if (type == VT_EMPTY || V_VT(&argument) == (VT_BYREF | type)) {
        return false;
    }
    // The reference still points into the caller's own storage, so the method writes there
    // directly and no slot takes part.
    if (type == VT_I4 && V_VT(&argument) == (VT_BYREF | VT_INT)) {
        V_VT(&argument) = VT_BYREF | VT_I4;
        return true;
    }
    slot.type = type;
    // Only a variable reference is remembered for WriteBack; a by-value argument still gets a
    // slot, but its result is dropped.
    if (V_VT(&argument) == (VT_BYREF | VT_VARIANT)) {
        slot.variable = V_VARIANTREF(&argument);
    }
    V_VT(&argument) = static_cast<VARTYPE>(VT_BYREF | type);
    if (type == VT_BSTR) {
        V_BSTRREF(&argument) = &slot.text;
    } else {
        V_I4REF(&argument) = &slot.integer;
    }
    return true;
}

DISPPARAMS* ScriptArguments::Params() {
    return changed_ ? &prepared_ : &given_;
}

void ScriptArguments::WriteBack() {
    for (Slot& slot : slots_) {
        if (slot.type == VT_EMPTY || slot.variable == nullptr) {
            continue;
        }
        // The variable's former value is the caller's to give up, as with
        // any in-out argument.
        VariantClear(slot.variable);
        if (slot.type == VT_BSTR) {
            V_VT(slot.variable) = VT_BSTR;
            V_BSTR(slot.variable) = slot.text;
            // The slot gives the text up, so the destructor's SysFreeString, which does nothing on
            // null, leaves the variable's text alone.
            slot.text = nullptr;
        } else {
            V_VT(slot.variable) = VT_I4;
            V_I4(slot.variable) = slot.integer;
        }
    }
}

}  // namespace orvane::automation

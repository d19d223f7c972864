// libqemo_winipcfg: the controller asks it for the machine's network adapters
// and for the addresses of the one it works with. Entry points, exported with
// C linkage (signatures in wsrecords.h):
//
//   Winipcfg_GetNicAll(result)       names of all adapters, joined by "|"
//   Winipcfg_GetNicDefault(result)   the adapter of the default route, else the
//                                    first adapter that is up and not loopback
//   Winipcfg_GetIP(name, result)     IPv4 address, else IPv6 address
//   Winipcfg_GetMAC(name, result)    six upper-case hex pairs joined by "-"
//
// `result` is a buffer of ORVANE_RESULT_BUFFER_SIZE bytes; it always receives
// a NUL-terminated text, the empty text when there is nothing to report. The
// IP text holds at most 39 characters and the MAC text 19, so that both fit
// the fields of InParameter. Every entry point returns
//    0  a non-empty text was written,
//   -2  nothing to report (unknown adapter, no such address, no adapter):
//       the empty text was written,
//   -3  a null argument: the empty text was written when `result` is not null,
//   -4  the system could not be asked (out of memory): the empty text was
//       written.
// The controller does not look at the value; it only reads the text.
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "adapters.h"
#include "noexcept_boundary.h"
#include "wsrecords.h"

namespace {

using qemo_winipcfg::Adapter;

const int kWritten = 0;
const int kNothing = -2;
const int kNullArgument = -3;
const int kFailed = -4;

const size_t kMaxText = ORVANE_RESULT_BUFFER_SIZE - 1;
const size_t kMaxIpText = sizeof(InParameter::ip) - 1;
const size_t kMaxMacText = sizeof(InParameter::mac) - 1;

// Writes `text` when it fits `limit` characters, the empty text otherwise.
int Put(char* result, const std::string& text, size_t limit) {
    if (text.empty() || text.size() > limit || text.size() > kMaxText) {
        result[0] = '\0';
        return kNothing;
    }
    std::memcpy(result, text.data(), text.size());
    result[text.size()] = '\0';
    return kWritten;
}

const Adapter* Find(const std::vector<Adapter>& adapters, const char* name) {
    for (const Adapter& adapter : adapters) {
        if (adapter.name == name) {
            return &adapter;
        }
    }
    return nullptr;
}

// The controller splits the list at "|" and compares the names exactly, so a
// name that contains the separator could never be found again.
bool Listable(const std::string& name) {
    return !name.empty() && name.find('|') == std::string::npos;
}

std::string FormatMac(const std::vector<uint8_t>& address) {
    if (address.size() != 6) {
        return std::string();
    }
    char text[18];
    std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1],
                  address[2], address[3], address[4], address[5]);
    return text;
}

// Runs `body` so that nothing is thrown across the C boundary.
template <typename Body>
int Guarded(char* result, Body&& body) {
    if (result == nullptr) {
        return kNullArgument;
    }
    return orvane::shared::CallContained(body, [result] {
        result[0] = '\0';
        return kFailed;
    });
}

// Writes what `describe` tells of the named adapter, or the empty text for
// an adapter that does not exist.
template <typename Describe>
int AboutAdapter(const char* adapterName, char* result, size_t limit, Describe&& describe) {
    return Guarded(result, [&] {
        if (adapterName == nullptr) {
            result[0] = '\0';
            return kNullArgument;
        }
        std::vector<Adapter> adapters = qemo_winipcfg::ListAdapters();
        const Adapter* adapter = Find(adapters, adapterName);
        return Put(result, adapter == nullptr ? std::string() : describe(*adapter), limit);
    });
}

}  // namespace

extern "C" {

ORVANE_MODULE_EXPORT int Winipcfg_GetNicAll(char* result) {
    return Guarded(result, [&] {
        // Whole names only: when the list would overflow the buffer, the
        // names that do not fit are left out rather than cut.
        std::string all;
        for (const Adapter& adapter : qemo_winipcfg::ListAdapters()) {
            if (!Listable(adapter.name)) {
                continue;
            }
            size_t grown = all.size() + (all.empty() ? 0 : 1) + adapter.name.size();
            if (grown > kMaxText) {
                break;
            }
            if (!all.empty()) {
                all += '|';
            }
            all += adapter.name;
        }
        return Put(result, all, kMaxText);
    });
}

ORVANE_MODULE_EXPORT int Winipcfg_GetNicDefault(char* result) {
    return Guarded(result, [&] {
        std::vector<Adapter> adapters = qemo_winipcfg::ListAdapters();
        std::string routed = qemo_winipcfg::DefaultRouteAdapter();
        if (Listable(routed) && Find(adapters, routed.c_str()) != nullptr) {
            return Put(result, routed, kMaxText);
        }
        for (const Adapter& adapter : adapters) {
            if (adapter.up && !adapter.loopback && Listable(adapter.name)) {
                return Put(result, adapter.name, kMaxText);
            }
        }
        return Put(result, std::string(), kMaxText);
    });
}

ORVANE_MODULE_EXPORT int Winipcfg_GetIP(const char* adapterName, char* result) {
    return AboutAdapter(adapterName, result, kMaxIpText, [](const Adapter& adapter) {
        return adapter.ipv4.empty() ? adapter.ipv6 : adapter.ipv4;
    });
}

ORVANE_MODULE_EXPORT int Winipcfg_GetMAC(const char* adapterName, char* result) {
    return AboutAdapter(adapterName, result, kMaxMacText,
                        [](const Adapter& adapter) { return FormatMac(adapter.hardwareAddress); });
}

}  // extern "C"

// The controller binds them through these types.
static_assert(std::is_same_v<decltype(&Winipcfg_GetNicAll), Winipcfg_GetNicAll_t>);
static_assert(std::is_same_v<decltype(&Winipcfg_GetNicDefault), Winipcfg_GetNicDefault_t>);
static_assert(std::is_same_v<decltype(&Winipcfg_GetIP), Winipcfg_GetIP_t>);
static_assert(std::is_same_v<decltype(&Winipcfg_GetMAC), Winipcfg_GetMAC_t>);

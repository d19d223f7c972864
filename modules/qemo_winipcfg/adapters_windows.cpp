// Network adapters on Windows: GetAdaptersAddresses for the adapters, their
// state and addresses, GetBestInterfaceEx for the adapter of the default route.
//
// An adapter is named by its friendly name ("Ethernet", "Wi-Fi"), the name
// that ipconfig and the network settings show, in the ANSI code page. A
// friendly name that the code page cannot spell would never match again once
// stored, so such an adapter is named by its system name (its GUID) instead.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h first: iphlpapi.h builds on its types.
#include <iphlpapi.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "adapters.h"

namespace qemo_winipcfg {

namespace {

// What GetAdaptersAddresses fills in, grown until the system's list fits.
std::vector<unsigned char> AdapterTable() {
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> table;
    for (int attempt = 0; attempt < 4; ++attempt) {
        table.assign(size, 0);
        ULONG rc =
            GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(table.data()), &size);
        if (rc == ERROR_SUCCESS) {
            return table;
        }
        if (rc != ERROR_BUFFER_OVERFLOW) {
            break;
        }
    }
    table.clear();
    return table;
}

// The friendly name in the ANSI code page, or the empty text when a
// character has no exact spelling there.
std::string AnsiName(const wchar_t* wide) {
    if (wide == nullptr || wide[0] == L'\0') {
        return std::string();
    }
    BOOL lossy = FALSE;
    int bytes =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lossy);
    if (bytes <= 1 || lossy) {
        return std::string();
    }
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, &out[0], bytes, nullptr, &lossy);
    out.resize(static_cast<size_t>(bytes) - 1);  // the terminator
    return lossy ? std::string() : out;
}

std::string AdapterName(const IP_ADAPTER_ADDRESSES& entry) {
    std::string name = AnsiName(entry.FriendlyName);
    if (name.empty() && entry.AdapterName != nullptr) {
        name = entry.AdapterName;
    }
    return name;
}

std::string Text(const SOCKADDR* address, socklen_t length) {
    char text[INET6_ADDRSTRLEN] = "";
    // Numeric host only: never a name lookup. A link-local IPv6 address
    // comes back with its zone ("%12"), which the text cannot carry.
    if (getnameinfo(address, length, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0) {
        return std::string();
    }
    std::string out(text);
    std::string::size_type zone = out.find('%');
    if (zone != std::string::npos) {
        out.resize(zone);
    }
    return out;
}

bool IsLinkLocal(const SOCKADDR_IN6& address) {
    return address.sin6_addr.s6_addr[0] == 0xfe && (address.sin6_addr.s6_addr[1] & 0xc0) == 0x80;
}

void TakeAddresses(const IP_ADAPTER_ADDRESSES& entry, Adapter& adapter) {
    bool ipv6LinkLocal = false;
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = entry.FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
        const SOCKET_ADDRESS& address = unicast->Address;
        if (address.lpSockaddr == nullptr) {
            continue;
        }
        if (address.lpSockaddr->sa_family == AF_INET && adapter.ipv4.empty()) {
            adapter.ipv4 = Text(address.lpSockaddr, address.iSockaddrLength);
        } else if (address.lpSockaddr->sa_family == AF_INET6 &&
                   address.iSockaddrLength >= static_cast<INT>(sizeof(SOCKADDR_IN6))) {
            // A global address is preferred over a link-local one.
            bool linkLocal =
                IsLinkLocal(*reinterpret_cast<const SOCKADDR_IN6*>(address.lpSockaddr));
            if (adapter.ipv6.empty() || (ipv6LinkLocal && !linkLocal)) {
                adapter.ipv6 = Text(address.lpSockaddr, address.iSockaddrLength);
                ipv6LinkLocal = linkLocal;
            }
        }
    }
}

// The interface index of the best route to "anywhere" of one family, which is
// the default route with the lowest metric; 0 when there is none.
DWORD BestInterface(ADDRESS_FAMILY family) {
    SOCKADDR_STORAGE anywhere;
    std::memset(&anywhere, 0, sizeof(anywhere));
    anywhere.ss_family = family;
    DWORD index = 0;
    if (GetBestInterfaceEx(reinterpret_cast<SOCKADDR*>(&anywhere), &index) != NO_ERROR) {
        return 0;
    }
    return index;
}

}  // namespace

std::vector<Adapter> ListAdapters() {
    std::vector<Adapter> adapters;
    std::vector<unsigned char> table = AdapterTable();
    if (table.empty()) {
        return adapters;
    }
    for (const IP_ADAPTER_ADDRESSES* entry = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(table.data());
         entry != nullptr; entry = entry->Next) {
        Adapter adapter;
        adapter.name = AdapterName(*entry);
        if (adapter.name.empty()) {
            continue;
        }
        adapter.up = entry->OperStatus == IfOperStatusUp;
        adapter.loopback = entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        ULONG length = entry->PhysicalAddressLength;
        if (length > MAX_ADAPTER_ADDRESS_LENGTH) {
            length = MAX_ADAPTER_ADDRESS_LENGTH;
        }
        adapter.hardwareAddress.assign(entry->PhysicalAddress, entry->PhysicalAddress + length);
        TakeAddresses(*entry, adapter);
        adapters.push_back(adapter);
    }
    return adapters;
}

std::string DefaultRouteAdapter() {
    DWORD ipv4Index = BestInterface(AF_INET);
    DWORD ipv6Index = ipv4Index == 0 ? BestInterface(AF_INET6) : 0;
    if (ipv4Index == 0 && ipv6Index == 0) {
        return std::string();
    }
    std::vector<unsigned char> table = AdapterTable();
    if (table.empty()) {
        return std::string();
    }
    for (const IP_ADAPTER_ADDRESSES* entry = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(table.data());
         entry != nullptr; entry = entry->Next) {
        if ((ipv4Index != 0 && entry->IfIndex == ipv4Index) ||
            (ipv6Index != 0 && entry->Ipv6IfIndex == ipv6Index)) {
            return AdapterName(*entry);
        }
    }
    return std::string();
}

}  // namespace qemo_winipcfg

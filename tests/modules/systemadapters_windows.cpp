/*
 * Answers the same questions from the IP helper tables on Windows. Adapters are known by their
 * alias, converted to the ANSI code page. Row and AliasOfIndex each fetch a new interface table
 * and scan it, and Interfaces owns the table through a unique_ptr whose deleter calls
 * FreeMibTable. Default routes and IPv4 addresses come from the older forward and address tables,
 * joined to aliases by interface index.
 */
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h first: iphlpapi.h builds on its types.
#include <iphlpapi.h>
#include <windows.h>

#include <cstdio>
#include <memory>

#include "systemadapters.h"

namespace systemadapters {

namespace {

struct TableFree {
    void operator()(MIB_IF_TABLE2* table) const { FreeMibTable(table); }
};

std::unique_ptr<MIB_IF_TABLE2, TableFree> Interfaces() {
    MIB_IF_TABLE2* table = nullptr;
    // On failure the pointer is set to null, so callers' loops run zero times on the empty
    // unique_ptr.
    if (GetIfTable2(&table) != NO_ERROR) {
        table = nullptr;
    }
    return std::unique_ptr<MIB_IF_TABLE2, TableFree>(table);
}

std::string Ansi(const wchar_t* wide) {
    char text[512] = "";
    // Length -1 converts up to and including the terminator. The result is limited to 512 bytes,
    // and on failure it stays empty.
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
    return text;
}

// The interface row of the adapter the module names `name` (its alias).
bool Row(const std::string& name, MIB_IF_ROW2& row) {
    auto table = Interfaces();
    for (ULONG i = 0; table && i < table->NumEntries; ++i) {
        if (Ansi(table->Table[i].Alias) == name) {
            // The first matching alias wins. The row is copied out so the table can be freed when
            // the function returns.
            row = table->Table[i];
            return true;
        }
    }
    return false;
}

std::string AliasOfIndex(DWORD index) {
    auto table = Interfaces();
    for (ULONG i = 0; table && i < table->NumEntries; ++i) {
        if (table->Table[i].InterfaceIndex == index) {
            return Ansi(table->Table[i].Alias);
        }
    }
    return std::string();
}

}  // namespace

std::string LoopbackName() {
    auto table = Interfaces();
    for (ULONG i = 0; table && i < table->NumEntries; ++i) {
        if (table->Table[i].Type == IF_TYPE_SOFTWARE_LOOPBACK) {
            return Ansi(table->Table[i].Alias);
        }
    }
    return std::string();
}

std::string LoopbackMac() {
    MIB_IF_ROW2 row;
    // The result is empty unless the loopback row has a 6-byte physical address. The text itself
    // then comes from EthernetMac, which looks the row up again.
    if (!Row(LoopbackName(), row) || row.PhysicalAddressLength != 6) {
        return std::string();
    }
    std::string text;
    EthernetMac(LoopbackName(), text);
    return text;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    auto table = Interfaces();
    for (ULONG i = 0; table && i < table->NumEntries; ++i) {
        // The table also lists filter and tunnel pseudo-interfaces that are
        // no adapters of their own.
        if (table->Table[i].InterfaceAndOperStatusFlags.HardwareInterface ||
            table->Table[i].Type == IF_TYPE_SOFTWARE_LOOPBACK) {
            names.push_back(Ansi(table->Table[i].Alias));
        }
    }
    return names;
}

std::set<std::string> DefaultRouteAdapters() {
    std::set<std::string> adapters;
    ULONG size = 0;
    // The first call only reports the needed size. The +1 keeps the allocation non-empty, and a
    // size of 0 means no table is read.
    GetIpForwardTable(nullptr, &size, FALSE);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size + 1]);
    auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.get());
    if (size == 0 || GetIpForwardTable(table, &size, FALSE) != NO_ERROR) {
        return adapters;
    }
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPFORWARDROW& route = table->table[i];
        // Destination and mask both 0 select default routes. An index with no interface row adds
        // an empty alias to the set.
        if (route.dwForwardDest == 0 && route.dwForwardMask == 0) {
            adapters.insert(AliasOfIndex(route.dwForwardIfIndex));
        }
    }
    return adapters;
}

bool UpAndNotLoopback(const std::string& name, bool& answer) {
    MIB_IF_ROW2 row;
    if (!Row(name, row)) {
        return false;
    }
    // Up means an operational status of IfOperStatusUp, not the administrative state.
    answer = row.OperStatus == IfOperStatusUp && row.Type != IF_TYPE_SOFTWARE_LOOPBACK;
    return true;
}

bool Ipv4(const std::string& name, std::string& text) {
    MIB_IF_ROW2 row;
    if (!Row(name, row)) {
        return false;
    }
    ULONG size = 0;
    GetIpAddrTable(nullptr, &size, FALSE);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size + 1]);
    auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.get());
    if (size == 0 || GetIpAddrTable(table, &size, FALSE) != NO_ERROR) {
        return false;
    }
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        if (table->table[i].dwIndex == row.InterfaceIndex) {
            const unsigned char* b =
                reinterpret_cast<const unsigned char*>(&table->table[i].dwAddr);
            char buffer[16];
            std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
            text = buffer;
            return true;
        }
    }
    return false;
}

bool EthernetMac(const std::string& name, std::string& text) {
    MIB_IF_ROW2 row;
    // Only adapters with a 6-byte physical address are accepted; any other length returns false.
    if (!Row(name, row) || row.PhysicalAddressLength != 6) {
        return false;
    }
    text = MacText(row.PhysicalAddress);
    return true;
}

}  // namespace systemadapters

// Network adapters on Linux: getifaddrs for the adapters, their flags and
// addresses, /proc/net/route and /proc/net/ipv6_route for the default route.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adapters.h"

namespace qemo_winipcfg {

namespace {

struct IfaddrsFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// IPv4 addresses may carry a label ("eth0:1"); they belong to the device
// before the colon, which is the adapter the caller knows.
Adapter* FindOrAdd(std::vector<Adapter>& adapters, const std::string& entryName, bool& added) {
    added = false;
    for (Adapter& adapter : adapters) {
        if (adapter.name == entryName) {
            return &adapter;
        }
    }
    std::string::size_type colon = entryName.find(':');
    if (colon != std::string::npos) {
        std::string device = entryName.substr(0, colon);
        for (Adapter& adapter : adapters) {
            if (adapter.name == device) {
                return &adapter;
            }
        }
    }
    added = true;
    adapters.emplace_back();
    adapters.back().name = entryName;
    return &adapters.back();
}

bool IsLinkLocal(const in6_addr& address) {
    return address.s6_addr[0] == 0xfe && (address.s6_addr[1] & 0xc0) == 0x80;
}

bool IsLinkLocal(const std::string& text) {
    in6_addr address;
    return inet_pton(AF_INET6, text.c_str(), &address) == 1 && IsLinkLocal(address);
}

std::string Text(int family, const void* address) {
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(family, address, text, sizeof(text)) == nullptr) {
        return std::string();
    }
    return text;
}

// Lowest-metric default route of one routing table file. `parse` reads one
// line into (adapter, metric) and tells whether it is a usable default route.
template <typename Parse>
std::string BestDefaultRoute(const char* path, Parse&& parse) {
    std::ifstream file(path);
    std::string line;
    std::string best;
    unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
    bool found = false;
    while (std::getline(file, line)) {
        std::string adapter;
        unsigned long metric = 0;
        if (parse(line, adapter, metric) && (!found || metric < bestMetric)) {
            best = adapter;
            bestMetric = metric;
            found = true;
        }
    }
    return best;
}

bool Hex(const std::string& text, unsigned long& value) {
    if (text.empty() || text.size() > 16 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    value = std::stoul(text, nullptr, 16);
    return true;
}

// /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
// in hexadecimal; the header line does not parse.
bool ParseIpv4Route(const std::string& line, std::string& adapter, unsigned long& metric) {
    std::istringstream fields(line);
    std::string destination, gateway, flags, refCount, use, metricText, mask;
    if (!(fields >> adapter >> destination >> gateway >> flags >> refCount >> use >> metricText >>
          mask)) {
        return false;
    }
    unsigned long destinationValue = 0, flagsValue = 0, maskValue = 0;
    if (!Hex(destination, destinationValue) || !Hex(flags, flagsValue) || !Hex(mask, maskValue)) {
        return false;
    }
    std::istringstream metricField(metricText);
    if (!(metricField >> metric)) {
        return false;
    }
    return destinationValue == 0 && maskValue == 0 && (flagsValue & RTF_UP) != 0 &&
           (flagsValue & RTF_REJECT) == 0;
}

// /proc/net/ipv6_route: destination, prefix length, source, source prefix
// length, next hop, metric, reference count, use, flags, device. The kernel
// lists unreachable defaults on "lo" with the reject flag; they do not count.
bool ParseIpv6Route(const std::string& line, std::string& adapter, unsigned long& metric) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metricText, refCount, use,
        flags;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metricText >>
          refCount >> use >> flags >> adapter)) {
        return false;
    }
    unsigned long prefixValue = 0, flagsValue = 0;
    if (destination != std::string(32, '0') || !Hex(prefix, prefixValue) || prefixValue != 0 ||
        !Hex(flags, flagsValue) || !Hex(metricText, metric)) {
        return false;
    }
    return (flagsValue & RTF_UP) != 0 && (flagsValue & RTF_REJECT) == 0 && adapter != "lo";
}

}  // namespace

std::vector<Adapter> ListAdapters() {
    std::vector<Adapter> adapters;
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        return adapters;
    }
    std::unique_ptr<ifaddrs, IfaddrsFree> list(raw);
    // The link-level (AF_PACKET) entries come first, one per device and in
    // index order, devices that are down included; the address entries follow.
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr || entry->ifa_name[0] == '\0') {
            continue;
        }
        bool added = false;
        Adapter* adapter = FindOrAdd(adapters, entry->ifa_name, added);
        if (added) {
            adapter->up = (entry->ifa_flags & IFF_UP) != 0;
            adapter->loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        }
        const sockaddr* address = entry->ifa_addr;
        if (address == nullptr) {
            continue;
        }
        if (address->sa_family == AF_PACKET) {
            const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(address);
            size_t length = link->sll_halen;
            if (length > sizeof(link->sll_addr)) {
                length = sizeof(link->sll_addr);
            }
            adapter->hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        } else if (address->sa_family == AF_INET && adapter->ipv4.empty()) {
            adapter->ipv4 = Text(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
        } else if (address->sa_family == AF_INET6) {
            // A global address is preferred: a link-local one means nothing
            // without its zone, which the text cannot carry.
            const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
            if (adapter->ipv6.empty() || (IsLinkLocal(adapter->ipv6) && !IsLinkLocal(v6))) {
                adapter->ipv6 = Text(AF_INET6, &v6);
            }
        }
    }
    return adapters;
}

std::string DefaultRouteAdapter() {
    std::string adapter = BestDefaultRoute("/proc/net/route", ParseIpv4Route);
    if (adapter.empty()) {
        adapter = BestDefaultRoute("/proc/net/ipv6_route", ParseIpv6Route);
    }
    return adapter;
}

}  // namespace qemo_winipcfg

// What the entry points need to know about the machine's network adapters.
// The one seam to the operating system: adapters_posix.cpp asks getifaddrs
// and the kernel's routing table; a Windows build adds adapters_windows.cpp
// behind the same two functions. Both are safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qemo_winipcfg {

struct Adapter {
    std::string name;
    bool up = false;
    bool loopback = false;
    std::string ipv4;                      // the adapter's first IPv4 address, or empty
    std::string ipv6;                      // its preferred IPv6 address, or empty
    std::vector<uint8_t> hardwareAddress;  // link-layer address, empty when it has none
};

// Every adapter of the machine in the system's order, including configured
// adapters that are down at the moment. Empty when the system cannot be asked.
std::vector<Adapter> ListAdapters();

// The adapter that carries the default route: IPv4 first, then IPv6, the
// lowest metric winning. Empty when the machine has no default route.
std::string DefaultRouteAdapter();

}  // namespace qemo_winipcfg

// What the system tells of its network adapters through interfaces other than
// the ones qemo_winipcfg uses, to hold the module to: the interface ioctls,
// if_nameindex and the routing table on Linux; the interface table, the
// address table and the route table of the IP helper on Windows.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace systemadapters {

// Six bytes as the module writes a MAC address.
inline std::string MacText(const unsigned char* b) {
    char text[18];
    std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4],
                  b[5]);
    return text;
}

// The loopback adapter's name, and its MAC text as the module writes it.
std::string LoopbackName();
std::string LoopbackMac();
std::vector<std::string> Names();
// Adapters of the IPv4 default routes.
std::set<std::string> DefaultRouteAdapters();
// False when the system does not know the adapter.
bool UpAndNotLoopback(const std::string& name, bool& answer);
// False when the system reports no IPv4 address, or no Ethernet address.
bool Ipv4(const std::string& name, std::string& text);
bool EthernetMac(const std::string& name, std::string& text);

}  // namespace systemadapters

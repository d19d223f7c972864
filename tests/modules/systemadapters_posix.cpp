/*
 * Answers the adapter questions from Linux interfaces: if_nameindex for names, SIOCGIF* ioctls for
 * flags and addresses, and /proc/net/route for default routes. Ask opens and closes one IPv4
 * datagram socket per question, so no state is kept between calls. The loopback name and MAC are
 * fixed values.
 */
#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "systemadapters.h"

namespace systemadapters {

namespace {

// ifreq for `name` answered by `request`, or false.
bool Ask(const std::string& name, unsigned long request, ifreq& answer) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    std::memset(&answer, 0, sizeof(answer));
    // snprintf cuts a name longer than the ifr_name field and always terminates it.
    std::snprintf(answer.ifr_name, sizeof(answer.ifr_name), "%s", name.c_str());
    bool ok = ioctl(fd, request, &answer) == 0;
    close(fd);
    return ok;
}

}  // namespace

std::string LoopbackName() {
    return "lo";
}

std::string LoopbackMac() {
    return "00-00-00-00-00-00";
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    struct if_nameindex* list = if_nameindex();
    // The list ends at an entry whose index is 0. A null list gives an empty vector.
    for (struct if_nameindex* entry = list; entry != nullptr && entry->if_index != 0; ++entry) {
        names.push_back(entry->if_name);
    }
    if_freenameindex(list);
    return names;
}

// The kernel's main table, /proc/net/route.
std::set<std::string> DefaultRouteAdapters() {
    std::set<std::string> adapters;
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refs, use, metric, mask;
        // Each row holds the interface, destination, gateway, flags, reference count, use, metric
        // and mask, in hexadecimal. Example: a row with destination and mask 00000000 and flags
        // 0003 has bit 0 (RTF_UP) set, so its interface is added.
        if (fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask &&
            destination == "00000000" && mask == "00000000" &&
            (std::stoul(flags, nullptr, 16) & 1) != 0) {
            adapters.insert(name);
        }
    }
    return adapters;
}

bool UpAndNotLoopback(const std::string& name, bool& answer) {
    ifreq flags;
    if (!Ask(name, SIOCGIFFLAGS, flags)) {
        return false;
    }
    answer = (flags.ifr_flags & IFF_UP) && !(flags.ifr_flags & IFF_LOOPBACK);
    return true;
}

bool Ipv4(const std::string& name, std::string& text) {
    ifreq address;
    // The ioctl fails for an unknown adapter and for one without an IPv4 address, and both cases
    // return false.
    if (!Ask(name, SIOCGIFADDR, address) || address.ifr_addr.sa_family != AF_INET) {
        return false;
    }
    char buffer[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address.ifr_addr)->sin_addr, buffer,
              sizeof(buffer));
    text = buffer;
    return true;
}

bool EthernetMac(const std::string& name, std::string& text) {
    ifreq hardware;
    // Only ARPHRD_ETHER hardware is accepted, so an adapter reporting another family, such as
    // loopback, returns false.
    if (!Ask(name, SIOCGIFHWADDR, hardware) || hardware.ifr_hwaddr.sa_family != ARPHRD_ETHER) {
        return false;
    }
    text = MacText(reinterpret_cast<unsigned char*>(hardware.ifr_hwaddr.sa_data));
    return true;
}

}  // namespace systemadapters

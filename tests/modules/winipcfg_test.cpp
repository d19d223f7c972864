// libqemo_winipcfg, loaded by name through the gateway and compared with what
// the machine itself reports through other interfaces (if_nameindex, the
// interface ioctls, the routing table).
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orvane_api.h"
#include "wsrecords.h"
#include "wsroutine.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '|')) {
        parts.push_back(part);
    }
    return parts;
}

std::vector<std::string> SystemAdapterNames() {
    std::vector<std::string> names;
    struct if_nameindex* list = if_nameindex();
    for (struct if_nameindex* entry = list; entry != nullptr && entry->if_index != 0; ++entry) {
        names.push_back(entry->if_name);
    }
    if_freenameindex(list);
    return names;
}

// ifreq for `name` answered by `request`, or false.
bool Ask(const std::string& name, unsigned long request, ifreq& answer) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    std::memset(&answer, 0, sizeof(answer));
    std::snprintf(answer.ifr_name, sizeof(answer.ifr_name), "%s", name.c_str());
    bool ok = ioctl(fd, request, &answer) == 0;
    close(fd);
    return ok;
}

// Interfaces of the IPv4 default routes in the kernel's main table.
std::set<std::string> DefaultRouteAdapters() {
    std::set<std::string> adapters;
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refs, use, metric, mask;
        if (fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask &&
            destination == "00000000" && mask == "00000000" &&
            (std::stoul(flags, nullptr, 16) & 1) != 0) {
            adapters.insert(name);
        }
    }
    return adapters;
}

const std::regex kMac("([0-9A-F]{2}-){5}[0-9A-F]{2}");

class WinipcfgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OrvaneSetModuleFolder(ORVANE_LIB_DIR);
        bool bound = false;
        all = Split(gateway.GetDeviceAll(&bound));
        ASSERT_TRUE(bound) << "qemo_winipcfg not found in " << ORVANE_LIB_DIR;
    }
    void TearDown() override { OrvaneSetModuleFolder(nullptr); }

    bool Listed(const std::string& name) const {
        return std::find(all.begin(), all.end(), name) != all.end();
    }

    orvane::WsRoutine gateway;
    std::vector<std::string> all;
};

TEST_F(WinipcfgTest, ListsEveryAdapterOfTheMachineOnce) {
    EXPECT_TRUE(Listed("lo"));
    std::set<std::string> unique(all.begin(), all.end());
    EXPECT_EQ(unique.size(), all.size()) << gateway.GetDeviceAll();
    EXPECT_EQ(unique.count(""), 0u) << gateway.GetDeviceAll();
    // Adapters that are down at the moment are in the system's list too.
    for (const std::string& name : SystemAdapterNames()) {
        EXPECT_TRUE(Listed(name)) << name << " missing from " << gateway.GetDeviceAll();
    }
}

TEST_F(WinipcfgTest, DefaultAdapterCarriesTheDefaultRoute) {
    std::string chosen = gateway.GetDeviceDefault();
    std::set<std::string> routed = DefaultRouteAdapters();
    if (!routed.empty()) {
        EXPECT_EQ(routed.count(chosen), 1u) << chosen;
        return;
    }
    // Without an IPv4 default route: an IPv6 one, or the first adapter that
    // is up and not loopback, or nothing at all.
    if (chosen.empty()) {
        for (const std::string& name : all) {
            ifreq flags;
            ASSERT_TRUE(Ask(name, SIOCGIFFLAGS, flags));
            EXPECT_FALSE((flags.ifr_flags & IFF_UP) && !(flags.ifr_flags & IFF_LOOPBACK)) << name;
        }
    } else {
        EXPECT_TRUE(Listed(chosen)) << chosen;
        EXPECT_NE(chosen, "lo");
    }
}

TEST_F(WinipcfgTest, LoopbackAddresses) {
    EXPECT_STREQ(gateway.GetDeviceIp("lo"), "127.0.0.1");
    EXPECT_STREQ(gateway.GetDeviceMac("lo"), "00-00-00-00-00-00");
}

TEST_F(WinipcfgTest, IpOfEveryAdapterMatchesTheSystem) {
    for (const std::string& name : all) {
        std::string ip = gateway.GetDeviceIp(name.c_str());
        SCOPED_TRACE(name + " -> " + ip);
        EXPECT_LE(ip.size(), sizeof(InParameter::ip) - 1);
        ifreq address;
        if (Ask(name, SIOCGIFADDR, address) && address.ifr_addr.sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address.ifr_addr)->sin_addr, text,
                      sizeof(text));
            EXPECT_EQ(ip, text);
        } else if (!ip.empty()) {
            in6_addr v6;
            EXPECT_EQ(inet_pton(AF_INET6, ip.c_str(), &v6), 1);
        }
    }
}

TEST_F(WinipcfgTest, MacOfEveryAdapterMatchesTheSystem) {
    for (const std::string& name : all) {
        std::string mac = gateway.GetDeviceMac(name.c_str());
        SCOPED_TRACE(name + " -> " + mac);
        EXPECT_TRUE(mac.empty() || std::regex_match(mac, kMac));
        EXPECT_LE(mac.size(), sizeof(InParameter::mac) - 1);
        ifreq hardware;
        if (Ask(name, SIOCGIFHWADDR, hardware) && hardware.ifr_hwaddr.sa_family == ARPHRD_ETHER) {
            const unsigned char* b = reinterpret_cast<unsigned char*>(hardware.ifr_hwaddr.sa_data);
            char text[18];
            std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2],
                          b[3], b[4], b[5]);
            EXPECT_EQ(mac, text);
        }
    }
}

TEST_F(WinipcfgTest, UnknownOrMissingNamesGiveTheEmptyText) {
    for (const char* name :
         {"no-such-nic0", "", "lo ", "LO", "lo|eth0", static_cast<const char*>(nullptr)}) {
        EXPECT_STREQ(gateway.GetDeviceIp(name), "") << (name ? name : "(null)");
        EXPECT_STREQ(gateway.GetDeviceMac(name), "") << (name ? name : "(null)");
    }
}

// The controller ignores what these entry points return; the codes are part
// of the module's contract all the same, so they are read here by binding
// the entry points directly from the same file the gateway loads.
TEST(WinipcfgCodes, ReturnValuesAsDocumented) {
    void* module = dlopen(ORVANE_LIB_DIR "/libqemo_winipcfg.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto all = reinterpret_cast<Winipcfg_GetNicAll_t>(dlsym(module, "Winipcfg_GetNicAll"));
    auto ip = reinterpret_cast<Winipcfg_GetIP_t>(dlsym(module, "Winipcfg_GetIP"));
    auto mac = reinterpret_cast<Winipcfg_GetMAC_t>(dlsym(module, "Winipcfg_GetMAC"));
    ASSERT_TRUE(all && ip && mac);

    char result[ORVANE_RESULT_BUFFER_SIZE];
    EXPECT_EQ(all(result), 0);
    EXPECT_EQ(ip("lo", result), 0);
    EXPECT_EQ(mac("lo", result), 0);
    std::memset(result, 'x', sizeof(result));
    EXPECT_EQ(ip("no-such-nic0", result), -2);
    EXPECT_STREQ(result, "");
    std::memset(result, 'x', sizeof(result));
    EXPECT_EQ(mac(nullptr, result), -3);
    EXPECT_STREQ(result, "");
    EXPECT_EQ(all(nullptr), -3);
    EXPECT_EQ(ip("lo", nullptr), -3);
    dlclose(module);
}

}  // namespace

// qemo_winipcfg, loaded by name through the gateway and compared with what
// the system itself reports through other interfaces (systemadapters.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orvane_api.h"
#include "systemadapters.h"
#include "testsupport.h"
#include "wsrecords.h"
#include "wsroutine.h"

namespace {

// The gateway joins adapter names with '|'. getline yields no part for an empty text and none
// after a trailing '|', but it does yield an empty part between two '|': "a||b" gives "a", "" and
// "b". ListsEveryAdapterOfTheMachineOnce then catches that empty part.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '|')) {
        parts.push_back(part);
    }
    return parts;
}

// Six upper-case hex pairs joined by '-', as in 00-11-22-33-44-55.
const std::regex kMac("([0-9A-F]{2}-){5}[0-9A-F]{2}");
// An IPv6 address text, without a zone.
const std::regex kIpv6("[0-9a-fA-F:.]{2,39}");

class WinipcfgTest : public ::testing::Test {
  protected:
    // The list is read once per test. A fatal failure in SetUp skips the test body, so no test
    // runs on the empty list of an unbound module.
    void SetUp() override {
        OrvaneSetModuleFolder(ORVANE_LIB_DIR);
        bool bound = false;
        all = Split(gateway.GetDeviceAll(&bound));
        ASSERT_TRUE(bound) << "qemo_winipcfg not found in " << ORVANE_LIB_DIR;
    }
    void TearDown() override { OrvaneSetModuleFolder(nullptr); }

    // Exact comparison, case included.
    bool Listed(const std::string& name) const {
        return std::find(all.begin(), all.end(), name) != all.end();
    }

    orvane::WsRoutine gateway;
    std::vector<std::string> all;
};

TEST_F(WinipcfgTest, ListsEveryAdapterOfTheMachineOnce) {
    EXPECT_TRUE(Listed(systemadapters::LoopbackName())) << gateway.GetDeviceAll();
    std::set<std::string> unique(all.begin(), all.end());
    // The set of the same names is smaller only when a name repeats.
    EXPECT_EQ(unique.size(), all.size()) << gateway.GetDeviceAll();
    EXPECT_EQ(unique.count(""), 0u) << gateway.GetDeviceAll();
    // Adapters that are down at the moment are in the system's list too.
    for (const std::string& name : systemadapters::Names()) {
        EXPECT_TRUE(Listed(name)) << name << " missing from " << gateway.GetDeviceAll();
    }
}

TEST_F(WinipcfgTest, DefaultAdapterCarriesTheDefaultRoute) {
    std::string chosen = gateway.GetDeviceDefault();
    // When any IPv4 default route exists, the chosen adapter must carry one. When several do, any
    // one of them is accepted.
    std::set<std::string> routed = systemadapters::DefaultRouteAdapters();
    if (!routed.empty()) {
        EXPECT_EQ(routed.count(chosen), 1u) << chosen;
        return;
    }
    // Without an IPv4 default route: an IPv6 one, or the first adapter that
    // is up and not loopback, or nothing at all.
    if (chosen.empty()) {
        for (const std::string& name : all) {
            bool upAndNotLoopback = true;
            // UpAndNotLoopback returns false when the system cannot tell, which would leave the
            // next check without meaning.
            ASSERT_TRUE(systemadapters::UpAndNotLoopback(name, upAndNotLoopback)) << name;
            EXPECT_FALSE(upAndNotLoopback) << name;
        }
    } else {
        EXPECT_TRUE(Listed(chosen)) << chosen;
        EXPECT_NE(chosen, systemadapters::LoopbackName());
    }
}

TEST_F(WinipcfgTest, LoopbackAddresses) {
    const std::string loopback = systemadapters::LoopbackName();
    EXPECT_STREQ(gateway.GetDeviceIp(loopback.c_str()), "127.0.0.1");
    EXPECT_EQ(gateway.GetDeviceMac(loopback.c_str()), systemadapters::LoopbackMac());
}

TEST_F(WinipcfgTest, IpOfEveryAdapterMatchesTheSystem) {
    for (const std::string& name : all) {
        std::string ip = gateway.GetDeviceIp(name.c_str());
        SCOPED_TRACE(name + " -> " + ip);
        // The text must fit the record's ip field together with its terminating NUL.
        EXPECT_LE(ip.size(), sizeof(InParameter::ip) - 1);
        std::string ipv4;
        // Where the system reports an IPv4 address, the module's must be the same. Otherwise the
        // module may give nothing or an IPv6 text.
        if (systemadapters::Ipv4(name, ipv4)) {
            EXPECT_EQ(ip, ipv4);
        } else if (!ip.empty()) {
            EXPECT_TRUE(std::regex_match(ip, kIpv6)) << ip;
        }
    }
}

TEST_F(WinipcfgTest, MacOfEveryAdapterMatchesTheSystem) {
    for (const std::string& name : all) {
        std::string mac = gateway.GetDeviceMac(name.c_str());
        SCOPED_TRACE(name + " -> " + mac);
        EXPECT_TRUE(mac.empty() || std::regex_match(mac, kMac));
        EXPECT_LE(mac.size(), sizeof(InParameter::mac) - 1);
        std::string ethernet;
        // Only adapters with an Ethernet address in the system are compared. Others need only pass
        // the form check above.
        if (systemadapters::EthernetMac(name, ethernet)) {
            EXPECT_EQ(mac, ethernet);
        }
    }
}

TEST_F(WinipcfgTest, UnknownOrMissingNamesGiveTheEmptyText) {
    const std::string loopback = systemadapters::LoopbackName();
    std::string upper = loopback;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Near misses of a real name: a trailing space, upper case, and the name joined with the
    // list's own separator. Each must match no adapter.
    const std::string spaced = loopback + " ";
    const std::string joined = loopback + "|eth0";
    for (const char* name : {"no-such-nic0", "", spaced.c_str(), upper.c_str(), joined.c_str(),
                             static_cast<const char*>(nullptr)}) {
        EXPECT_STREQ(gateway.GetDeviceIp(name), "") << (name ? name : "(null)");
        EXPECT_STREQ(gateway.GetDeviceMac(name), "") << (name ? name : "(null)");
    }
}

// The controller ignores what these entry points return; the codes are part
// of the module's contract all the same, so they are read here by binding
// the entry points directly from the same file the gateway loads.
TEST(WinipcfgCodes, ReturnValuesAsDocumented) {
    using orvane_test::LibrarySymbol;
    void* module =
        orvane_test::OpenLibrary(orvane_test::LibraryFile(ORVANE_LIB_DIR, "qemo_winipcfg"));
    ASSERT_NE(module, nullptr);
    auto all = reinterpret_cast<Winipcfg_GetNicAll_t>(LibrarySymbol(module, "Winipcfg_GetNicAll"));
    auto ip = reinterpret_cast<Winipcfg_GetIP_t>(LibrarySymbol(module, "Winipcfg_GetIP"));
    auto mac = reinterpret_cast<Winipcfg_GetMAC_t>(LibrarySymbol(module, "Winipcfg_GetMAC"));
    ASSERT_TRUE(all && ip && mac);

    const std::string loopback = systemadapters::LoopbackName();
    // A loopback without a MAC gives -2, the same code as an unknown name.
    const int loopbackMacCode = systemadapters::LoopbackMac().empty() ? -2 : 0;
    char result[ORVANE_RESULT_BUFFER_SIZE];
    EXPECT_EQ(all(result), 0);
    EXPECT_EQ(ip(loopback.c_str(), result), 0);
    EXPECT_EQ(mac(loopback.c_str(), result), loopbackMacCode);
    // Filled with 'x' so the empty text checked next must have been written by the entry point.
    std::memset(result, 'x', sizeof(result));
    EXPECT_EQ(ip("no-such-nic0", result), -2);
    EXPECT_STREQ(result, "");
    std::memset(result, 'x', sizeof(result));
    // -3 answers a null name or a null result buffer.
    EXPECT_EQ(mac(nullptr, result), -3);
    EXPECT_STREQ(result, "");
    EXPECT_EQ(all(nullptr), -3);
    EXPECT_EQ(ip(loopback.c_str(), nullptr), -3);
    orvane_test::CloseLibrary(module);
}

}  // namespace

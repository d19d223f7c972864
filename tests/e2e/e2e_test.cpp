// A host's view, end to end: Transaction -> the real modules -> the local
// receptor service on a loopback port chosen by the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <vector>

#include "installation_fixture.h"
#include "services.h"

namespace {

using orvane_test::AuthProxy;
using orvane_test::Exists;
using orvane_test::FreePort;
using orvane_test::ReadBytes;
using orvane_test::ReceptorService;
using orvane_test::WriteBytes;
using orvaneClient::Transaction;

// kCodigo is the fifth argument of every InitialClass call in this file, given beside the demo
// RUC, user and password from the fixture.
const char* const kRuc = orvane_test::kDemoRuc;
const char* const kUsuario = orvane_test::kDemoUsuario;
const char* const kClave = orvane_test::kDemoClave;
const char kCodigo[] = "000000000001";

// Each test gets a fresh installation from InstallationTest and a one-entry F001.zip in its work
// folder. Start or Point has to run before Send or Query, because Point is where InitialClass gets
// the installation and credentials.
class EndToEndTest : public orvane_test::InstallationTest {
  protected:
    void SetUp() override {
        InstallationTest::SetUp();
        // Modules come from the build's library folder unless a test changes the folder, as the
        // HTTPS test does.
        OrvaneSetModuleFolder(ORVANE_LIB_DIR);
        WriteBytes(work / "F001.xml",
                   "<?xml version=\"1.0\"?><factura><total>118.00</total></factura>");
        // Zip runs inside the work folder, so F001.xml is stored in the archive without any folder
        // prefix.
        Zip("F001.zip", {"F001.xml"});
    }
    // The new service is built before reset destroys the earlier one, so both exist briefly.
    // `fault` is handed to the service unchanged, and an empty string starts it without a fault.
    void Start(const std::string& fault = "") {
        receptor.reset(new ReceptorService(work.path(), fault));
        Point(receptor->port());
    }
    // The address is written first and InitialClass runs after it, on the same installation folder
    // and with the fixed demo credentials.
    void Point(int port, const std::string& scheme = "http") {
        Set("webservices.send", scheme + "://127.0.0.1:" + std::to_string(port) +
                                    "/ol-ad-tobrisa-ws/ReceptorService.htm");
        t.InitialClass(install.c_str(), kRuc, kUsuario, kClave, kCodigo);
    }
    // Example: Zip("two.zip", {"F001.xml", "F002.xml"}) runs "cd WORK && rm -f two.zip && zip -q
    // two.zip F001.xml F002.xml". The rm -f stops zip from adding entries to an older archive of
    // the same name.
    void Zip(const std::string& zip, std::vector<std::string> files) {
        std::string command = "cd " + work.path() + " && rm -f " + zip + " && zip -q " + zip;
        for (const std::string& file : files) command += " " + file;
        ASSERT_EQ(system(command.c_str()), 0);
    }
    // Send and Query both overwrite `answer`. The tests then read it as text: a coded message, a
    // path or an acknowledgement, depending on the case.
    int Send(const std::string& number, const std::string& zip = "F001.zip") {
        return t.SendFile(number.c_str(), (work / zip).c_str(), answer);
    }
    int Query(const std::string& text) { return t.ReceiveFile(text.c_str(), answer); }

    std::unique_ptr<ReceptorService> receptor;
    Transaction t;
    // The buffer is 131072 bytes. The large acknowledgement test expects a file of at least 131072
    // bytes, too big to fit here with a terminator, and `answer` then holds its path instead.
    char answer[131072] = "  ";
};

// Each pass sends and queries under its own number, T-false and then T-true, so the two passes
// never share a transaction.
TEST_F(EndToEndTest, SendThenQueryInlineAndMtom) {
    Start();
    for (const char* mtom : {"false", "true"}) {
        Set("configuration.activeMtom", mtom);
        std::string number = std::string("T-") + mtom;
        ASSERT_EQ(Send(number), 0) << answer;
        // The acknowledgement is copied because Query reuses `answer`.
        std::string acuse = answer;
        EXPECT_NE(acuse.find("<?xml"), std::string::npos) << acuse;

        ASSERT_EQ(Query(number), 0) << answer;
        std::string stored = answer;
        // The path must be SourceIn/orvane_response_ followed by exactly 19 digits, an optional
        // underscore-and-number suffix, and .xml. For example, a name ending in _2.xml also
        // matches.
        EXPECT_TRUE(std::regex_match(
            stored, std::regex(File("SourceIn/orvane_response_") + "[0-9]{19}(_[0-9]+)?\\.xml")))
            << stored;
        EXPECT_FALSE(ReadBytes(stored).empty());
    }
    // The module's files were moved, not left behind.
    EXPECT_EQ(orvane_test::RunCommand("ls -A " + File("AttachIn")), "");
}

// The highest total of the controller's heap memory tracker seen at any file
// operation of a request.
int64_t g_peak = 0;

// The hook ignores both arguments and returns 0 every time. It exists only to sample the heap
// counter during a request.
int RecordPeak(int, const char*) {
    g_peak = std::max(g_peak, OrvaneHeapAllocated());
    return 0;
}

// Each of the four requests must push the heap counter above its starting value at some hooked
// point, and must bring it back exactly to that value once the call returns.
TEST_F(EndToEndTest, EveryRequestGivesBackWhatItAllocated) {
    Start();
    OrvaneSetFaultHook(RecordPeak);
    auto request = [&](const std::string& label, const std::function<int()>& call) {
        const int64_t before = OrvaneHeapAllocated();
        // Resetting the peak for each request makes EXPECT_GT fail when the hook never fires
        // during this call, instead of passing on a peak left over from an earlier request.
        g_peak = before;
        EXPECT_EQ(call(), 0) << label << ": " << answer;
        EXPECT_GT(g_peak, before) << label;
        EXPECT_EQ(OrvaneHeapAllocated(), before) << label;
    };
    for (const char* mtom : {"false", "true"}) {
        Set("configuration.activeMtom", mtom);
        const std::string number = std::string("T-") + mtom;
        request(number + " send", [&] { return Send(number); });
        request(number + " query", [&] { return Query(number); });
    }
    // The hook is cleared before FinalizeClass, so finalising is not sampled.
    OrvaneSetFaultHook(nullptr);
    t.FinalizeClass();
}

// A rejection from the service comes back as return value 1, with `answer` starting with a
// four-character code and a bar.
TEST_F(EndToEndTest, RejectionsComeBackAsCodeAndMessage) {
    Start();
    // Re-initialising with a wrong password reuses the running service. Only the credentials
    // change.
    t.InitialClass(install.c_str(), kRuc, kUsuario, "wrong-password", kCodigo);
    EXPECT_EQ(Send("T-1"), 1);
    EXPECT_EQ(std::string(answer).substr(0, 5), "0102|") << answer;

    t.InitialClass(install.c_str(), kRuc, kUsuario, kClave, kCodigo);
    EXPECT_EQ(Query("no-such-transaction"), 1);
    EXPECT_EQ(std::string(answer).substr(0, 5), "0402|") << answer;

    // Checked before anything is sent.
    WriteBytes(work / "F002.xml", "<b/>");
    Zip("two.zip", {"F001.xml", "F002.xml"});
    // This local check returns a negative code, and the whole answer is compared, not only its
    // prefix.
    EXPECT_EQ(Send("T-2", "two.zip"), -21);
    EXPECT_STREQ(answer, "-21|El archivo zip tiene mas de un elemento permitido a enviar.");
}

TEST_F(EndToEndTest, LargeAcknowledgementIsStoredInSourceIn) {
    // With the big-ack fault, a successful send returns a path in `answer` instead of the
    // acknowledgement text.
    Start("big-ack");
    ASSERT_EQ(Send("T-BIG"), 0) << answer;
    std::string path = answer;
    // rfind(prefix, 0) == 0 is a starts-with test. It matches only at position 0.
    EXPECT_EQ(path.rfind(File("SourceIn/orvane_acuse_T-BIG_"), 0), 0u) << path;
    EXPECT_GT(ReadBytes(path).size(), 131071u);
}

// For every fault, both the send and the later query return -1 with the same code prefix.
TEST_F(EndToEndTest, TransportFaultsAreFailures) {
    struct Case {
        const char* fault;
        const char* code;
    } cases[] = {
        {"status=503", "-103|"},
        {"malformed", "-104|"},
        // The request reached the service: the host is told to query first.
        {"drop", "-108|"},
        {"truncated", "-108|"},
    };
    for (const Case& c : cases) {
        // Start replaces the service on each pass, so each case runs against a service started
        // with only its own fault.
        Start(c.fault);
        EXPECT_EQ(Send("T-F"), -1) << c.fault;
        EXPECT_EQ(std::string(answer).substr(0, 5), c.code) << c.fault << ": " << answer;
        EXPECT_EQ(Query("T-F"), -1) << c.fault;
        EXPECT_EQ(std::string(answer).substr(0, 5), c.code) << c.fault << ": " << answer;
    }
    // Nothing listens: the service cannot be reached.
    int closed = receptor->port();
    receptor.reset();
    Point(closed);
    EXPECT_EQ(Send("T-F"), -1);
    EXPECT_EQ(std::string(answer).substr(0, 5), "-102|") << answer;
}

TEST_F(EndToEndTest, HttpsWithAPrivateAuthorityBesideTheModule) {
    const std::string w = work.path();
    ASSERT_EQ(
        system(("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + w + "/key.pem -out " + w +
                "/cert.pem -days 2 -subj /CN=127.0.0.1 "
                "-addext subjectAltName=IP:127.0.0.1 2>/dev/null")
                   .c_str()),
        0);
    // The service serves HTTPS with that certificate and key. Point waits until the modules have
    // been copied and the module folder has been switched.
    receptor.reset(
        new ReceptorService(w, "", {"--cert", w + "/cert.pem", "--key", w + "/key.pem"}));
    // An installation's modules, without and then with the authority's certificate.
    ASSERT_EQ(system(("mkdir -p " + w +
                      "/mods && cp " ORVANE_LIB_DIR "/libqemo_*.so " ORVANE_LIB_DIR
                      "/liborvane_ws_receptor.so " +
                      w + "/mods/")
                         .c_str()),
              0);
    // A private module folder lets the test add the authority file beside the modules without
    // touching the build's library folder.
    OrvaneSetModuleFolder((w + "/mods").c_str());
    Point(receptor->port(), "https");
    // Before orvane-ca.pem exists, the failure has the same -102 prefix as an unreachable service.
    // The only change before the next send is that file.
    EXPECT_EQ(Send("T-S1"), -1);
    EXPECT_EQ(std::string(answer).substr(0, 5), "-102|") << answer;

    ASSERT_EQ(system(("cp " + w + "/cert.pem " + w + "/mods/orvane-ca.pem").c_str()), 0);
    ASSERT_EQ(Send("T-S2"), 0) << answer;
    EXPECT_NE(std::string(answer).find("T-S2"), std::string::npos);
}

TEST_F(EndToEndTest, ThroughAnAuthenticatingProxy) {
    Start();
    AuthProxy proxy(work.path(), "puser", "ppass");
    Set("proxy.active", "true");
    Set("proxy.address", "127.0.0.1");
    Set("proxy.port", std::to_string(proxy.port()));
    Set("proxy.user", "puser");
    Set("proxy.password", "ppass");
    ASSERT_EQ(Send("T-P1"), 0) << answer;
    // The clear password was stored encrypted, and is decrypted for the next call.
    std::string stored = orvane_test::Setting(File("application.properties"), "proxy.password");
    // The stored value must be at least 24 characters and must not contain the clear password.
    EXPECT_GE(stored.size(), 24u);
    EXPECT_EQ(stored.find("ppass"), std::string::npos);
    ASSERT_EQ(Query("T-P1"), 0) << answer;
    // The proxy's log in the work folder must record a connection from 127.0.0.1.
    EXPECT_NE(ReadBytes(work / "tinyproxy.log").find("127.0.0.1"), std::string::npos);

    // A wrong proxy password: the proxy refuses, nothing reaches the service.
    Set("proxy.password", "wrong");
    // A refused proxy login gives -110, and the answer names the proxy.password setting.
    EXPECT_EQ(Send("T-P2"), -1);
    EXPECT_EQ(std::string(answer).substr(0, 5), "-110|") << answer;
    EXPECT_NE(std::string(answer).find("proxy.password"), std::string::npos) << answer;
    // And a proxy that is not there at all.
    Set("proxy.port", std::to_string(FreePort()));
    EXPECT_EQ(Send("T-P3"), -1);
    EXPECT_EQ(std::string(answer).substr(0, 5), "-102|") << answer;
}

}  // namespace

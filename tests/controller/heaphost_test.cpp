// The heap memory tracker as a host sees it: a program that uses the
// controller library (its DLL on Windows) through its exported interface
// only. The controller's allocations are tracked, and they are back where
// they were after every request; the host's own allocations (and, on Linux,
// log4cplus's) are none of the tracker's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvane_api.h"
#include "testsupport.h"
#include "transaction.h"

#ifndef _WIN32
#include <log4cplus/helpers/property.h>
#include <log4cplus/logger.h>
#include <log4cplus/ndc.h>
#endif

namespace {

using orvane_test::kSeparator;
using orvane_test::ReadBytes;
using orvane_test::SetEnv;
using orvane_test::UnsetEnv;
using orvane_test::WriteBytes;

// The highest total seen at any file operation of a request.
int64_t g_peak = 0;

int RecordPeak(int, const char*) {
    g_peak = std::max(g_peak, OrvaneHeapAllocated());
    return 0;
}

// An installation folder made from config/ that keeps acknowledgement
// files, with the stand-in modules.
class HeapHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        install = work / "install";
        ASSERT_TRUE(orvane_test::MakeFolders(install));
        const std::string config = std::string(ORVANE_SOURCE_DIR) + "/config/";
        WriteBytes(install + kSeparator + "log4cplus.properties",
                   ReadBytes(config + "log4cplus.properties"));
        std::string settings = ReadBytes(config + "application.properties");
        const std::string keep = "configuration.generateResponse=";
        settings.replace(settings.find(keep + "false"), keep.size() + 5, keep + "true");
        WriteBytes(install + kSeparator + "application.properties", settings);
        OrvaneSetModuleFolder((std::string(ORVANE_FAKE_MODULES_DIR) + "/present").c_str());
        SetEnv("ORVANE_FAKE_NICS", "eth0|wlan0");
        SetEnv("ORVANE_FAKE_DEFAULT", "eth0");
        zip = work / "envio.zip";
        WriteBytes(zip, "PK");
    }
    void TearDown() override {
        OrvaneSetFaultHook(nullptr);
        OrvaneSetModuleFolder(nullptr);
        UnsetEnv("ORVANE_FAKE_SOAP");
    }

    orvane_test::TempDir work;
    std::string install;
    std::string zip;
    char answer[131072] = "";
};

TEST_F(HeapHostTest, TheTotalRisesDuringEachRequestAndReturnsAfterIt) {
    OrvaneSetFaultHook(RecordPeak);
    const int64_t start = OrvaneHeapAllocated();
    {
        orvaneClient::Transaction t;
        t.InitialClass(install.c_str(), "20100066603", "USUARIO1", "clave", "000000000001");
        EXPECT_GT(OrvaneHeapAllocated(), start);
        int round = 0;
        std::map<std::string, int64_t> after;
        auto request = [&](const char* label, const std::function<int()>& call) {
            const int64_t before = OrvaneHeapAllocated();
            g_peak = before;
            EXPECT_EQ(call(), 0) << label << ": " << answer;
            EXPECT_GT(g_peak, before) << label;
#ifdef _WIN32
            // log4cplus lives inside the library on Windows, and its blocks
            // are tracked too: buffers of each log file, made once, and
            // per-thread buffers sized by the last record written. From the
            // second round on, a request leaves the total where the same
            // request left it in the round before.
            if (round > 2) {
                EXPECT_EQ(OrvaneHeapAllocated(), after[label]) << label;
            }
            after[label] = OrvaneHeapAllocated();
#else
            EXPECT_EQ(OrvaneHeapAllocated(), before) << label;
#endif
        };
        for (round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            SetEnv("ORVANE_FAKE_SOAP", "0|0||ID-" + std::to_string(round) + "|<acuse/>");
            request("send", [&] { return t.SendFile("T-1", zip.c_str(), answer); });
            // The query is answered with a response file, which is moved into
            // SourceIn.
            const std::string response = work / ("respuesta" + std::to_string(round) + ".xml");
            WriteBytes(response, "<respuesta/>");
            SetEnv("ORVANE_FAKE_SOAP", "0|0|00||" + response);
            request("query", [&] { return t.ReceiveFile("T-1", answer); });
            EXPECT_FALSE(orvane_test::Exists(response));
        }
        t.FinalizeClass();
    }
#ifndef _WIN32
    // Nothing of the controller outlives a whole cycle. (On Windows,
    // log4cplus lives inside the library, and its loggers stay.)
    EXPECT_EQ(OrvaneHeapAllocated(), start);
#endif
}

TEST_F(HeapHostTest, ATransactionMadeWithNewLivesInATrackedBlock) {
    // Its virtual destructor runs inside the controller, whose operators on
    // Windows are not the host's: the object's block must come from the
    // controller to go back there.
    const int64_t before = OrvaneHeapAllocated();
    std::unique_ptr<orvaneClient::Transaction> one(new orvaneClient::Transaction);
    EXPECT_GE(OrvaneHeapAllocated(),
              before + static_cast<int64_t>(sizeof(orvaneClient::Transaction)));
    one.reset();
    EXPECT_EQ(OrvaneHeapAllocated(), before);
    orvaneClient::Transaction* several = new orvaneClient::Transaction[3];
    EXPECT_GT(OrvaneHeapAllocated(), before);
    delete[] several;
    EXPECT_EQ(OrvaneHeapAllocated(), before);
}

TEST_F(HeapHostTest, TheHostsOwnAllocationsAreNotTracked) {
    orvaneClient::Transaction t;
    t.InitialClass(install.c_str(), "20100066603", "USUARIO1", "clave", "000000000001");
    const int64_t before = OrvaneHeapAllocated();
    {
        const std::string text(1000, 'h');
        std::vector<std::string> copies(100, text);
        std::map<std::string, std::string> pairs{{text, text}};
        std::unique_ptr<long[]> numbers(new long[1000]);
        EXPECT_EQ(OrvaneHeapAllocated(), before);
#ifndef _WIN32
        // On Linux log4cplus is a library of its own, with its own
        // allocations.
        log4cplus::Logger logger =
            log4cplus::Logger::getInstance("orvane.host.a.logger.with.a.long.name");
        log4cplus::helpers::Properties properties;
        properties.setProperty("a.key.longer.than.a.short.string", text);
        log4cplus::getNDC().push(text);
        log4cplus::getNDC().pop();
        EXPECT_EQ(OrvaneHeapAllocated(), before);
#endif
    }
    EXPECT_EQ(OrvaneHeapAllocated(), before);
    t.FinalizeClass();
}

}  // namespace

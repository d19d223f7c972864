// An installation folder made from config/ for the controller's tests, with
// the stand-in modules and a working folder that differs from it.
#pragma once

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "orvane_api.h"
#include "propertiesfile.h"
#include "testsupport.h"
#include "transaction.h"

namespace orvane_test {

using orvaneClient::Transaction;

inline const std::string kConfig = std::string(ORVANE_SOURCE_DIR) + "/config/";
inline const std::string kStars63(63, '*');
inline const std::string kStars79(79, '*');

inline std::string Setting(const std::string& file, const std::string& key) {
    orvane::PropertiesFile settings;
    settings.Load(file);
    std::string value = "<absent>";
    settings.GetValue(key, value);
    return value;
}

inline std::string LocalDateSuffix(time_t when) {
    struct tm local;
    localtime_r(&when, &local);
    char text[32];
    strftime(text, sizeof(text), "_%Y_%m_%d.log", &local);
    return text;
}

// An installation folder made from config/, and a different working folder
// for the process, so that nothing may rely on the two being the same.
class InstallationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        install = work.path() + "/install";
        ASSERT_EQ(system(("rm -rf " + install).c_str()), 0);
        ASSERT_EQ(system(("mkdir -p " + install + " " + work.path() + "/elsewhere").c_str()), 0);
        WriteBytes(install + "/log4cplus.properties", ReadBytes(kConfig + "log4cplus.properties"));
        WriteBytes(install + "/application.properties",
                   ReadBytes(kConfig + "application.properties"));
        ASSERT_EQ(chdir((work.path() + "/elsewhere").c_str()), 0);
        OrvaneSetModuleFolder((std::string(ORVANE_FAKE_MODULES_DIR) + "/present").c_str());
        setenv("ORVANE_FAKE_NICS", "eth0|wlan0", 1);
        setenv("ORVANE_FAKE_DEFAULT", "eth0", 1);
    }
    void TearDown() override {
        log4cplus::Logger::shutdown();
        ASSERT_EQ(chdir("/"), 0);
        OrvaneSetModuleFolder(nullptr);
    }

    // The status a request reports, with its answer text.
    std::pair<int, std::string> Status(Transaction& t) {
        char answer[4096] = "  ";
        int r = t.ReceiveFile("consulta", answer);
        return {r, answer};
    }

    void Init(Transaction& t, const std::string& path) {
        t.InitialClass(path.c_str(), "20100066603", "USUARIO1", "clave", "000000000001");
    }
    // Changes one setting of the installation.
    void Set(const std::string& key, const std::string& value) {
        orvane::PropertiesFile settings;
        settings.Load(File("application.properties"));
        settings.RemoveKey(key);
        settings.SetValue(key, value);
        settings.Save(File("application.properties"));
    }

    std::string File(const std::string& name) const { return install + "/" + name; }

    TempDir work;
    std::string install;
};

// An installation with the stand-in modules answering requests: the SOAP
// stand-in records what it received in `dump` and answers as
// ORVANE_FAKE_SOAP says; `zip` exists.
class RequestFixture : public InstallationTest {
  protected:
    void SetUp() override {
        InstallationTest::SetUp();
        dump = work / "records.bin";
        unlink(dump.c_str());
        setenv("ORVANE_FAKE_DUMP", dump.c_str(), 1);
        setenv("ORVANE_FAKE_SOAP", "0|0|||<acuse/>", 1);
        unsetenv("ORVANE_FAKE_ZIP_CODE");
        zip = work / "envio.zip";
        WriteBytes(zip, "PK");
    }
    void TearDown() override {
        unsetenv("ORVANE_FAKE_DUMP");
        unsetenv("ORVANE_FAKE_SOAP");
        unsetenv("ORVANE_FAKE_ZIP_CODE");
        InstallationTest::TearDown();
    }

    int Send(const std::string& number = "T-1") {
        std::memcpy(answer, "  ", 3);
        return t.SendFile(number.c_str(), zip.c_str(), answer);
    }
    int Receive(const std::string& query = "T-1") {
        std::memcpy(answer, "  ", 3);
        return t.ReceiveFile(query.c_str(), answer);
    }

    Transaction t;
    std::string dump;
    std::string zip;
    char answer[131072];
};

}  // namespace orvane_test

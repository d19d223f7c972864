// An installation folder made from config/ for the controller's tests, with
// the stand-in modules and a working folder that differs from it.
#pragma once

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <cstdio>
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
    orvane::String value = "<absent>";
    settings.GetValue(key, value);
    return std::string(value);
}

inline std::string LocalDateSuffix(time_t when) {
    struct tm local = LocalTime(when);
    char text[32];
    strftime(text, sizeof(text), "_%Y_%m_%d.log", &local);
    return text;
}

// An installation folder made from config/, and a different working folder
// for the process, so that nothing may rely on the two being the same.
class InstallationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        install = work / "install";
        RemoveTree(install);
        ASSERT_TRUE(MakeFolders(install));
        ASSERT_TRUE(MakeFolders(work / "elsewhere"));
        WriteBytes(File("log4cplus.properties"), ReadBytes(kConfig + "log4cplus.properties"));
        WriteBytes(File("application.properties"), ReadBytes(kConfig + "application.properties"));
        ASSERT_TRUE(ChangeFolder(work / "elsewhere"));
        OrvaneSetModuleFolder((std::string(ORVANE_FAKE_MODULES_DIR) + "/present").c_str());
        SetEnv("ORVANE_FAKE_NICS", "eth0|wlan0");
        SetEnv("ORVANE_FAKE_DEFAULT", "eth0");
    }
    void TearDown() override {
        log4cplus::Logger::shutdown();
        // Out of the temporary folder, so that it can be removed.
        ASSERT_TRUE(ChangeFolder(RootFolder()));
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

    std::string File(const std::string& name) const { return install + kSeparator + name; }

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
        std::remove(dump.c_str());
        SetEnv("ORVANE_FAKE_DUMP", dump);
        SetEnv("ORVANE_FAKE_SOAP", "0|0|||<acuse/>");
        UnsetEnv("ORVANE_FAKE_ZIP_CODE");
        zip = work / "envio.zip";
        WriteBytes(zip, "PK");
    }
    void TearDown() override {
        UnsetEnv("ORVANE_FAKE_DUMP");
        UnsetEnv("ORVANE_FAKE_SOAP");
        UnsetEnv("ORVANE_FAKE_ZIP_CODE");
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
    std::string SourceIn(const std::string& name) const {
        return File("SourceIn") + kSeparator + name;
    }

    Transaction t;
    std::string dump;
    std::string zip;
    char answer[131072];
};

}  // namespace orvane_test

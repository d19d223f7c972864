// How the gateway loads the real SOAP module: it is released after every
// call, so its file can be replaced while the host runs. On Linux what it
// depends on (the shared libcurl and the libraries behind it) stays in the
// process; on Windows the module carries its libcurl within and nothing of
// a call keeps it loaded.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "orvane_api.h"
#include "testsupport.h"
#include "wsfields.h"
#include "wsroutine.h"

namespace {

bool Loaded(const std::string& file) {
#ifdef _WIN32
    return GetModuleHandleA(file.c_str()) != nullptr;
#else
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
#endif
}

TEST(ModuleLoading, TheModuleGoesAfterEachCallItsDependenciesStay) {
    orvane_test::TempDir dir;
    const std::string copy = orvane_test::LibraryFile(dir.path(), "orvane_ws_receptor");
    std::filesystem::copy_file(orvane_test::LibraryFile(ORVANE_LIB_DIR, "orvane_ws_receptor"),
                               copy);
    OrvaneSetModuleFolder(dir.path().c_str());
#ifndef _WIN32
    ASSERT_FALSE(Loaded("libcurl.so.4"));
#endif

    orvane::WsRoutine gateway;
    InParameter in;
    SendValParameter val;
    std::memset(&in, 0, sizeof(in));
    std::memset(&val, 0, sizeof(val));
    // A call that looks the name up and connects: nothing listens there.
    orvane::PutField(in.url, "http://localhost:1/x");
    const std::string zip = dir / "F001.zip";
    orvane_test::WriteBytes(zip, "PK");
    orvane::PutField(val.fileName, zip);
    int r = 0;
    bool bound = false;
    SendOutParameter out = gateway.CallSoapEnvio(in, val, r, &bound);
    EXPECT_TRUE(bound);
    EXPECT_EQ(r, ORVANE_SOAP_FAILED);
    EXPECT_STREQ(out.errCode, ORVANE_WS_NOT_SENT_NO_CONNECTION) << out.errMessage;
    EXPECT_FALSE(Loaded(copy));
#ifndef _WIN32
    EXPECT_TRUE(Loaded("libcurl.so.4"));
#endif

    // The file can be replaced between two calls: the next call uses the new one.
    std::filesystem::remove(copy);
    std::filesystem::copy_file(
        orvane_test::LibraryFile(std::string(ORVANE_FAKE_MODULES_DIR) + "/present",
                                 "orvane_ws_receptor"),
        copy);
    orvane_test::SetEnv("ORVANE_FAKE_SOAP", "7|0|||");
    gateway.CallSoapEnvio(in, val, r, &bound);
    EXPECT_EQ(r, 7);
    orvane_test::UnsetEnv("ORVANE_FAKE_SOAP");
    OrvaneSetModuleFolder(nullptr);
}

}  // namespace

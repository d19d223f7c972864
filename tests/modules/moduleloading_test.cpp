// How the gateway loads the real modules: each is released after every call,
// so its file can be replaced while the host runs, but what it depends on
// (libcurl and the libraries behind it) stays in the process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "orvane_api.h"
#include "testsupport.h"
#include "wsroutine.h"

namespace {

bool Loaded(const std::string& file) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

TEST(ModuleLoading, TheModuleGoesAfterEachCallItsDependenciesStay) {
    orvane_test::TempDir dir;
    const std::string copy = dir / "liborvane_ws_receptor.so";
    std::filesystem::copy_file(std::string(ORVANE_LIB_DIR) + "/liborvane_ws_receptor.so", copy);
    OrvaneSetModuleFolder(dir.path().c_str());
    ASSERT_FALSE(Loaded("libcurl.so.4"));

    orvane::WsRoutine gateway;
    InParameter in;
    SendValParameter val;
    std::memset(&in, 0, sizeof(in));
    std::memset(&val, 0, sizeof(val));
    int r = 0;
    bool bound = false;
    // No service address: the module answers at once, without a connection.
    SendOutParameter out = gateway.CallSoapEnvio(in, val, r, &bound);
    EXPECT_TRUE(bound);
    EXPECT_EQ(r, ORVANE_SOAP_FAILED);
    EXPECT_STREQ(out.errCode, ORVANE_WS_NOT_SENT_NO_ADDRESS);
    EXPECT_FALSE(Loaded(copy));
    EXPECT_TRUE(Loaded("libcurl.so.4"));

    // The file can be replaced between two calls: the next call uses the new one.
    std::filesystem::remove(copy);
    std::filesystem::copy_file(
        std::string(ORVANE_FAKE_MODULES_DIR) + "/present/liborvane_ws_receptor.so", copy);
    setenv("ORVANE_FAKE_SOAP", "7|0|||", 1);
    gateway.CallSoapEnvio(in, val, r, &bound);
    EXPECT_EQ(r, 7);
    unsetenv("ORVANE_FAKE_SOAP");
    OrvaneSetModuleFolder(nullptr);
}

}  // namespace

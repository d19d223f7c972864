/*
 * Checks WsRoutine, which binds entry points from modules in the folder set by
 * OrvaneSetModuleFolder and returns fallback values when a module or one of its entry points is
 * missing. The fake modules come in three folders: none, partial and present. Their answers are
 * steered by environment variables: ORVANE_FAKE_SOAP holds pipe-separated result fields,
 * ORVANE_FAKE_DUMP names a file that receives the records the module was passed, and
 * ORVANE_FAKE_ZIP_CODE sets the zip-validation result. GatewayTest's TearDown clears the folder
 * and these variables after every test.
 */
#include "wsroutine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "orvane_api.h"
#include "testsupport.h"

namespace {

using orvane::WsRoutine;

std::string Folder(const char* name) {
    return std::string(ORVANE_FAKE_MODULES_DIR) + "/" + name;
}

class GatewayTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Passing null resets the module folder, so the next test does not see this test's folder.
        OrvaneSetModuleFolder(nullptr);
        orvane_test::UnsetEnv("ORVANE_FAKE_SOAP");
        orvane_test::UnsetEnv("ORVANE_FAKE_DUMP");
        orvane_test::UnsetEnv("ORVANE_FAKE_ZIP_CODE");
    }
};

TEST_F(GatewayTest, MissingModulesGiveTheFallbacks) {
    OrvaneSetModuleFolder(Folder("none").c_str());
    WsRoutine gateway;
    bool bound = true;
    // Each call sets bound to false when its entry point could not be bound, so bound starts true
    // to prove it is written.
    EXPECT_STREQ(gateway.GetDeviceAll(&bound), "");
    EXPECT_FALSE(bound);
    EXPECT_STREQ(gateway.GetDeviceDefault(), "");
    EXPECT_STREQ(gateway.GetDeviceIp("eth0"), "");
    EXPECT_STREQ(gateway.GetDeviceMac("eth0"), "");
    EXPECT_STREQ(gateway.CallEncryptStr("x", "k"), "");
    EXPECT_STREQ(gateway.CallDecryptStr("x", "k"), "");
    EXPECT_EQ(gateway.CallValidateZip("a.zip", &bound), -1);
    EXPECT_FALSE(bound);
    EXPECT_EQ(gateway.CallEncryptFile(1, 2, 3), 0);
    EXPECT_EQ(gateway.CallDecryptFile(1, 2, 3), 0);
    EXPECT_EQ(gateway.CallZipFiles(1, 2, 3), 0);
    EXPECT_EQ(gateway.CallUnZipFiles(1, 2), 0);

    InParameter in;
    // Filling the inputs with 0x55 and starting r at 77 shows that the all-zero result and the 0
    // in r come from the fallback, not from what was passed in.
    std::memset(&in, 0x55, sizeof(in));
    SendValParameter send;
    std::memset(&send, 0x55, sizeof(send));
    int r = 77;
    SendOutParameter out = gateway.CallSoapEnvio(in, send, r, &bound);
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(bound);
    SendOutParameter zero;
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof(out)), 0);

    ReceiveValParameter query;
    std::memset(&query, 0, sizeof(query));
    r = 77;
    ReceiveOutParameter answer = gateway.CallSoapRecepcion(in, query, r, &bound);
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(bound);
    EXPECT_EQ(answer.errIs, 0);
    EXPECT_STREQ(answer.file_detail, "");
}

TEST_F(GatewayTest, ModuleWithoutTheEntryPointGivesTheFallback) {
    // Binding happens per entry point: a module that lacks one entry point still serves the
    // others.
    OrvaneSetModuleFolder(Folder("partial").c_str());
    WsRoutine gateway;
    bool bound = true;
    EXPECT_EQ(gateway.CallValidateZip("a.zip", &bound), -1);
    EXPECT_FALSE(bound);
    // The same module's other entry points still bind.
    EXPECT_STREQ(gateway.CallEncryptStr("pw", "k", &bound), "ENC[k]pw");
    EXPECT_TRUE(bound);
}

TEST_F(GatewayTest, PresentModulesAreCalledWithTheirArguments) {
    OrvaneSetModuleFolder(Folder("present").c_str());
    orvane_test::SetEnv("ORVANE_FAKE_NICS", "eth0|wlan0");
    WsRoutine gateway;
    bool bound = false;
    EXPECT_STREQ(gateway.GetDeviceAll(&bound), "eth0|wlan0");
    EXPECT_TRUE(bound);
    EXPECT_STREQ(gateway.CallDecryptStr(gateway.CallEncryptStr("secret", "key"), "key"), "secret");
    orvane_test::SetEnv("ORVANE_FAKE_ZIP_CODE", "-5");
    EXPECT_EQ(gateway.CallValidateZip("a.zip", &bound), -5);
    EXPECT_TRUE(bound);
    // Each number is what the fake module computes from its arguments, so a dropped or swapped
    // argument changes the result.
    EXPECT_EQ(gateway.CallEncryptFile(1, 2, 3), 6);
    EXPECT_EQ(gateway.CallDecryptFile(2, 3, 4), 24);
    EXPECT_EQ(gateway.CallZipFiles(10, 2, 3), 5);
    EXPECT_EQ(gateway.CallUnZipFiles(10, 4), 6);
}

// Both objects return the same buffer, and the second call overwrote the first call's text. The
// buffer holds 511 characters plus the terminator.
TEST_F(GatewayTest, TextBuffersAreSharedPerOperationAndHold511Characters) {
    OrvaneSetModuleFolder(Folder("present").c_str());
    WsRoutine first;
    WsRoutine second;
    const char* a = first.GetDeviceIp("eth0");
    const char* b = second.GetDeviceIp("wlan0");
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "ip-of-wlan0");
    EXPECT_EQ(std::string(first.GetDeviceIp("long")), std::string(511, 'L'));
}

TEST_F(GatewayTest, RecordsCrossByValueByteForByte) {
    OrvaneSetModuleFolder(Folder("present").c_str());
    orvane_test::TempDir dir;
    std::string dump = dir / "records.bin";
    orvane_test::SetEnv("ORVANE_FAKE_DUMP", dump.c_str());
    orvane_test::SetEnv("ORVANE_FAKE_SOAP", "-7|3|E01|rechazado|<xml/>");

    InParameter in;
    SendValParameter send;
    auto* inBytes = reinterpret_cast<unsigned char*>(&in);
    // Patterns differ per struct and per byte, wrapping modulo 256 through the cast. Any
    // reordered, shifted or truncated field changes the dump.
    for (size_t i = 0; i < sizeof(in); ++i) inBytes[i] = static_cast<unsigned char>(i * 7 + 1);
    auto* sendBytes = reinterpret_cast<unsigned char*>(&send);
    for (size_t i = 0; i < sizeof(send); ++i) sendBytes[i] = static_cast<unsigned char>(i * 13);

    WsRoutine gateway;
    int r = 0;
    // The fields of ORVANE_FAKE_SOAP fill, in order: r, errIs, errCode, errMessage and stringXml.
    // The dump file holds the first record followed by the second.
    SendOutParameter out = gateway.CallSoapEnvio(in, send, r);
    EXPECT_EQ(r, -7);
    EXPECT_EQ(out.errIs, 3);
    EXPECT_STREQ(out.errCode, "E01");
    EXPECT_STREQ(out.errMessage, "rechazado");
    EXPECT_STREQ(out.stringXml, "<xml/>");
    std::string expected(reinterpret_cast<char*>(&in), sizeof(in));
    expected.append(reinterpret_cast<char*>(&send), sizeof(send));
    EXPECT_EQ(orvane_test::ReadBytes(dump), expected);

    ReceiveValParameter query;
    auto* queryBytes = reinterpret_cast<unsigned char*>(&query);
    for (size_t i = 0; i < sizeof(query); ++i) queryBytes[i] = static_cast<unsigned char>(i * 3);
    // The same dump file is overwritten by this call. The last field goes to file_detail of the
    // receive result.
    orvane_test::SetEnv("ORVANE_FAKE_SOAP", "0|0|00||/tmp/response.xml");
    ReceiveOutParameter answer = gateway.CallSoapRecepcion(in, query, r);
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(answer.errCode, "00");
    EXPECT_STREQ(answer.file_detail, "/tmp/response.xml");
    expected.assign(reinterpret_cast<char*>(&in), sizeof(in));
    expected.append(reinterpret_cast<char*>(&query), sizeof(query));
    EXPECT_EQ(orvane_test::ReadBytes(dump), expected);
}

}  // namespace

#include "atltransaction.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "installation_fixture.h"
#include "wsrecords.h"

namespace {

using orvane::automation::CatlTransaction;
using orvane_test::Exists;
using orvane_test::ReadBytes;
using orvane_test::SetEnv;
using orvane_test::Setting;
using orvane_test::UnsetEnv;
using orvane_test::WriteBytes;

const std::u16string kNoInstallation =
    u"-49|No se pudo obtener la ruta del API en el registro del sistema.";

// An installation that holds the stand-in modules itself, as an installation
// on Windows holds the real ones: they are found only when the object names
// the installation as the module folder.
class CatlTransactionTest : public orvane_test::InstallationTest {
  protected:
    void SetUp() override {
        InstallationTest::SetUp();
        const std::string modules = std::string(ORVANE_FAKE_MODULES_DIR) + "/present";
        for (const char* name : {"qemo_common", "qemo_winipcfg", "orvane_ws_receptor"}) {
            WriteBytes(orvane_test::LibraryFile(install, name),
                       ReadBytes(orvane_test::LibraryFile(modules, name)));
        }
        OrvaneSetModuleFolder((std::string(ORVANE_FAKE_MODULES_DIR) + "/none").c_str());
        dump = work / "records.bin";
        SetEnv("ORVANE_FAKE_DUMP", dump);
        SetEnv("ORVANE_FAKE_SOAP", "0|0|||<acuse/>");
        zip = work / "envio.zip";
        WriteBytes(zip, "PK");
    }
    void TearDown() override {
        UnsetEnv("ORVANE_FAKE_DUMP");
        UnsetEnv("ORVANE_FAKE_SOAP");
        InstallationTest::TearDown();
    }

    void SetCredentials(CatlTransaction& t) {
        t.SetRuc(u"20100066603");
        t.SetUsuario(u"USUARIO1");
        t.SetPassword(u"clave");
        t.SetCodigoEnvio(u"000000000001");
    }
    // Initialised on the installation, as a client usually does it.
    void Start(CatlTransaction& t) {
        t.SetPathApplication(Wide(install));
        SetCredentials(t);
        t.Init_t();
    }
    std::u16string Wide(const std::string& text) {
        return std::u16string(text.begin(), text.end());
    }

    std::string dump;
    std::string zip;
};

// The texts are kept as Windows-1252 byte strings, each replacing the one
// before; a character without a byte becomes '?'.
TEST_F(CatlTransactionTest, SettersKeepTheConvertedTexts) {
    CatlTransaction t;
    EXPECT_EQ(t.PathApplication(), "");
    EXPECT_EQ(t.Ruc(), "");
    t.SetPathApplication(u"C:\\Archivos de programa\\Compa\u00F1\u00EDa");
    t.SetRuc(u"first");
    t.SetRuc(u"20100066603");
    t.SetUsuario(u"\u00D1and\u00FA\u20AC");
    t.SetPassword(u"clave \u4E2D");
    t.SetCodigoEnvio(u"");
    EXPECT_EQ(t.PathApplication(),
              "C:\\Archivos de programa\\Compa\xF1\xED"
              "a");
    EXPECT_EQ(t.Ruc(), "20100066603");
    EXPECT_EQ(t.Usuario(),
              "\xD1"
              "and\xFA\x80");
    EXPECT_EQ(t.Password(), "clave ?");
    EXPECT_EQ(t.CodigoEnvio(), "");
}

// Init_t hands the path and the four credentials to the controller in that
// order, after naming the installation as the module folder.
TEST_F(CatlTransactionTest, InitHandsTheTextsOverInOrder) {
    CatlTransaction t;
    Start(t);
    int r = 99;
    std::u16string a = u"untouched";
    t.SendFile(u"T-0001", Wide(zip), r, a);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(a, u"<acuse/>");
    InParameter in;
    const std::string records = ReadBytes(dump);
    ASSERT_GE(records.size(), sizeof(in));
    std::memcpy(&in, records.data(), sizeof(in));
    EXPECT_STREQ(in.ruc, "20100066603");
    EXPECT_STREQ(in.usuario, "USUARIO1");
    EXPECT_STREQ(in.password, "clave");

    // The dispatch code is only checked: a wrong one is refused as such.
    t.SetCodigoEnvio(u"0001");
    t.Init_t();
    t.SendFile(u"T-0002", Wide(zip), r, a);
    EXPECT_EQ(r, -13);
}

// Without a path and without a registry, the controller receives the empty
// path: every request answers -49 with its message, and nothing else changes.
TEST_F(CatlTransactionTest, NoPathAndNoRegistryAnswersMinus49) {
    CatlTransaction t;
    SetCredentials(t);
    t.Init_t();
    EXPECT_EQ(t.PathApplication(), "");
    int r = 0;
    std::u16string a;
    t.SendFile(u"T-0001", Wide(zip), r, a);
    EXPECT_EQ(r, -49);
    EXPECT_EQ(a, kNoInstallation);
    r = 0;
    t.ReceiveFile(u"T-0001", r, a);
    EXPECT_EQ(r, -49);
    EXPECT_EQ(a, kNoInstallation);
    EXPECT_FALSE(Exists(dump));

    t.GetPathInterop(r, a);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(a, u"");
    EXPECT_EQ(t.PathApplication(), "");
}

// An answer the controller leaves unwritten reaches the client as the two
// spaces the buffer starts with; answers in Windows-1252 come back as UTF-16.
TEST_F(CatlTransactionTest, AnswersStartAsTwoSpacesAndComeBackAsUtf16) {
    CatlTransaction t;
    Start(t);
    int r = 99;
    std::u16string a;
    // A query answered without a response file: nothing is written.
    SetEnv("ORVANE_FAKE_SOAP", "0|0|||");
    t.ReceiveFile(u"T-0001", r, a);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(a, u"  ");

    SetEnv("ORVANE_FAKE_SOAP",
           "1|1|0100|Usuario o contrase\xF1"
           "a no v\xE1lidos|");
    t.SendFile(u"T-\u00D1", Wide(zip), r, a);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(a, u"0100|Usuario o contrase\u00F1a no v\u00E1lidos");
    SetEnv("ORVANE_FAKE_SOAP", "0|0|||<acuse>\x80 \xD1</acuse>");
    t.SendFile(u"T-0001", Wide(zip), r, a);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(a, u"<acuse>\u20AC \u00D1</acuse>");
}

// Texts cross to the crypto module as Windows-1252 and back as UTF-16 (the
// stand-in's cipher text shows what it received); r is always 0.
TEST_F(CatlTransactionTest, EncryptAndDecryptConvertBothWays) {
    OrvaneSetModuleFolder((std::string(ORVANE_FAKE_MODULES_DIR) + "/present").c_str());
    CatlTransaction t;
    int r = 99;
    std::u16string cipher;
    t.EncryptString(u"\u00D1and\u00FA \u20AC", r, cipher);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(cipher, u"ENC[3c71a9e05b2d48f6c1e7093ab45d62f8]\u00D1and\u00FA \u20AC");
    r = 99;
    std::u16string clear;
    t.DecryptString(cipher, r, clear);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(clear, u"\u00D1and\u00FA \u20AC");
    // Nothing to decrypt: the controller's empty text, still r = 0.
    r = 99;
    t.DecryptString(u"not a cipher text", r, clear);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(clear, u"");
    // The object's path plays no part here.
    EXPECT_EQ(t.PathApplication(), "");
}

TEST_F(CatlTransactionTest, SumWrapsAround) {
    const CatlTransaction t;
    int c = 0;
    t.Sum(2, 3, c);
    EXPECT_EQ(c, 5);
    t.Sum(INT_MAX, 1, c);
    EXPECT_EQ(c, INT_MIN);
    t.Sum(-7, 2, c);
    EXPECT_EQ(c, -5);
}

TEST_F(CatlTransactionTest, SaveProxySettingWritesTheSixTextsInOrder) {
    CatlTransaction t;
    const std::string app = File("application.properties");
    t.SaveProxySetting(Wide(app), u"true", u"10.0.0.1", u"3128", u"usuario\u00D1", u"clave");
    EXPECT_EQ(Setting(app, "proxy.active"), "true");
    EXPECT_EQ(Setting(app, "proxy.address"), "10.0.0.1");
    EXPECT_EQ(Setting(app, "proxy.port"), "3128");
    EXPECT_EQ(Setting(app, "proxy.user"), "usuario\xD1");
    EXPECT_EQ(Setting(app, "proxy.password"), "clave");
}

// Final_t seals the running log; an object released without it leaves the
// running log as it is.
TEST_F(CatlTransactionTest, FinalSealsAndReleaseDoesNot) {
    {
        CatlTransaction t;
        Start(t);
    }
    EXPECT_TRUE(Exists(File("orvane_sucesos.log")));
    EXPECT_FALSE(Exists(File("visor_sucesos.log")));

    CatlTransaction t;
    Start(t);
    t.Final_t();
    EXPECT_FALSE(Exists(File("orvane_sucesos.log")));
    EXPECT_NE(ReadBytes(File("visor_sucesos.log")).find("------="), std::string::npos);
}

}  // namespace

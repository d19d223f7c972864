// The send and query paths against the stand-in modules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>

#include "installation.h"
#include "installation_fixture.h"
#include "wsrecords.h"

namespace {

using orvane_test::Exists;
using orvane_test::kSeparator;
using orvane_test::LibraryFile;
using orvane_test::ReadBytes;
using orvane_test::SetEnv;
using orvane_test::Setting;
using orvane_test::UnsetEnv;
using orvane_test::WriteBytes;
using orvaneClient::Transaction;

// A regular expression that matches `text` literally (paths hold '.', '\').
std::string Literal(const std::string& text) {
    // Each character from the metacharacter list gets a backslash in front of it, so "C:\x.y"
    // becomes "C:\\x\.y", and the path can sit inside a larger pattern.
    std::string out;
    for (char c : text) {
        if (std::strchr(".\\^$|()[]{}*+?", c) != nullptr) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// A module folder holding copies of some of the stand-in modules.
std::string ModuleFolderWith(const std::string& folder, std::initializer_list<const char*> names) {
    // Copies only the named libraries from the present folder, so a test can point the module
    // folder at a set that lacks one module.
    EXPECT_TRUE(orvane_test::MakeFolders(folder));
    for (const char* name : names) {
        const std::string present = std::string(ORVANE_FAKE_MODULES_DIR) + "/present";
        WriteBytes(LibraryFile(folder, name), ReadBytes(LibraryFile(present, name)));
    }
    return folder;
}

class RequestsTest : public orvane_test::RequestFixture {
  protected:
    void SetUp() override {
        RequestFixture::SetUp();
        // Every test starts with an initialized installation and credentials that pass the checks.
        Init(t, install);
    }

    // The records the SOAP module received by value.
    template <typename Val>
    void Received(InParameter* in, Val* val) {
        // The dump must hold exactly one InParameter followed by one Val record, as raw bytes. The
        // ASSERT returns only from Received, so the caller goes on with whatever the two records
        // held before.
        std::string bytes = ReadBytes(dump);
        ASSERT_EQ(bytes.size(), sizeof(InParameter) + sizeof(Val));
        std::memcpy(in, bytes.data(), sizeof(InParameter));
        std::memcpy(val, bytes.data() + sizeof(InParameter), sizeof(Val));
    }
};

// The checks look at lengths, not content: the 11-letter "ABCDEFGHIJK" passes as a RUC, while 10
// or 12 digits fail. When several fields fail, the answer names the last one checked, in the order
// RUC, user, password, code. For example, a bad RUC together with "USU" reports -11.
TEST_F(RequestsTest, CredentialChecksDecideByLengthAndTheLastFailureWins) {
    struct Case {
        const char* ruc;
        const char* usuario;
        const char* password;
        const char* codigo;
        int code;
        const char* answer;
    } cases[] = {
        {"2010006660", "USUARIO1", "clave", "000000000001", -10,
         "-10|Parametro RUC es incorrecto."},
        {"201000666033", "USUARIO1", "clave", "000000000001", -10,
         "-10|Parametro RUC es incorrecto."},
        {"2010006660", "USU", "clave", "000000000001", -11, "-11|Parametro USUARIO es incorrecto."},
        {"20100066603", "USUARIO1", "", "000000000001", -12,
         "-12|Parametro CONTRASE\xD1"
         "A es incorrecto."},
        {"x", "x", "", "x", -13, "-13|Parametro CODIGO ENVIO es incorrecto."},
        {"ABCDEFGHIJK", "USUARIO1", "clave", "000000000001", 0, "<acuse/>"},
    };
    for (const Case& c : cases) {
        // Calling InitialClass again on the same object replaces the credentials for the next
        // requests.
        t.InitialClass(install.c_str(), c.ruc, c.usuario, c.password, c.codigo);
        // The dump is removed before each send, so its existence shows whether the SOAP module was
        // reached. A failed credential check never reaches it, for sends and queries alike.
        std::remove(dump.c_str());
        EXPECT_EQ(Send(), c.code) << c.answer;
        EXPECT_STREQ(answer, c.answer);
        EXPECT_EQ(Exists(dump), c.code == 0) << "module called: " << c.answer;
        if (c.code != 0) {
            std::remove(dump.c_str());
            EXPECT_EQ(Receive(), c.code);
            EXPECT_STREQ(answer, c.answer);
            EXPECT_FALSE(Exists(dump));
        }
    }
}

TEST_F(RequestsTest, SendFillsTheRecordsFromSettingsAndAdapter) {
    Set("proxy.active", "true");
    Set("proxy.address", "proxy.local");
    // The leading blank is skipped and the trailing junk is ignored, so the port arrives as 8080.
    Set("proxy.port", " 8080abc");
    Set("proxy.user", "puser");
    Set("proxy.password", std::string(23, 'p'));  // clear text: encrypted and written back
    Set("authentication.guid", "guid-1");
    Set("configuration.activeMtom", "true");
    ASSERT_EQ(Send("T-42"), 0);
    EXPECT_STREQ(answer, "<acuse/>");

    InParameter in;
    SendValParameter val;
    Received(&in, &val);
    EXPECT_STREQ(in.proxyActive, "true");
    EXPECT_STREQ(in.proxyAddress, "proxy.local");
    EXPECT_EQ(in.proxyPort, 8080);
    EXPECT_STREQ(in.proxyUser, "puser");
    EXPECT_EQ(std::string(in.proxyPassword), std::string(23, 'p'));
    EXPECT_STREQ(in.activeMtom, "true");
    EXPECT_STREQ(in.ruc, "20100066603");
    EXPECT_STREQ(in.usuario, "USUARIO1");
    EXPECT_STREQ(in.password, "clave");
    EXPECT_STREQ(in.url, "http://127.0.0.1:18080/ol-ad-tobrisa-ws/ReceptorService.htm");
    // The address values come from the adapter named by ORVANE_FAKE_DEFAULT.
    EXPECT_STREQ(in.ip, "ip-of-eth0");
    EXPECT_STREQ(in.mac, "mac-of-eth0");
    EXPECT_STREQ(in.guid, "guid-1");
    EXPECT_EQ(std::string(in.pathApplication), install);
    EXPECT_EQ(std::string(val.pathAttachIn), File("AttachIn"));
    EXPECT_STREQ(val.numeroTransaccion, "T-42");
    EXPECT_EQ(std::string(val.fileName), zip);

    // After the send, the clear password has been written back in the form "ENC[" + kCryptoKey +
    // "]" + text. The next Receive decrypts that form for the module and leaves the file byte for
    // byte as it was.
    std::string stored = Setting(File("application.properties"), "proxy.password");
    EXPECT_EQ(stored, std::string("ENC[") + orvane::kCryptoKey + "]" + std::string(23, 'p'));
    // Stored cipher text is decrypted and the file is left alone.
    std::string before = ReadBytes(File("application.properties"));
    ASSERT_EQ(Receive(), 0);
    EXPECT_EQ(ReadBytes(File("application.properties")), before);
    ReceiveValParameter query;
    Received(&in, &query);
    EXPECT_EQ(std::string(in.proxyPassword), std::string(23, 'p'));
    EXPECT_STREQ(query.consulta, "T-1");
    // Only a send fills pathApplication. A query leaves it empty.
    EXPECT_EQ(in.pathApplication[0], '\0');
}

// Only the exact value "true" turns the proxy on. "TRUE" sends no password and leaves the clear
// text unencrypted in the file, and a port with no digits becomes 0.
TEST_F(RequestsTest, ProxyPasswordOnlyWithExactTrueAndNeverLostWithoutCrypto) {
    Set("proxy.active", "TRUE");
    Set("proxy.password", "clear");
    Set("proxy.port", "abc");
    ASSERT_EQ(Send(), 0);
    InParameter in;
    SendValParameter val;
    Received(&in, &val);
    EXPECT_EQ(in.proxyPassword[0], '\0');
    EXPECT_EQ(in.proxyPort, 0);
    EXPECT_EQ(Setting(File("application.properties"), "proxy.password"), "clear");

    // Crypto module missing: the clear password stays in the file.
    Set("proxy.active", "true");
    OrvaneSetModuleFolder(
        ModuleFolderWith(work / "nocrypto", {"qemo_winipcfg", "orvane_ws_receptor"}).c_str());
    ASSERT_EQ(Receive(), 0);
    EXPECT_EQ(Setting(File("application.properties"), "proxy.password"), "clear");
}

// Each zip check failure returns its code before the SOAP module is called. A code outside the
// known ones, such as -5, is returned with the answer left as Send set it.
TEST_F(RequestsTest, ZipCheckResults) {
    struct Case {
        const char* fakeCode;  // nullptr: the stand-in looks at the file
        bool removeZip;
        int code;
        const char* answer;
    } cases[] = {
        {nullptr, true, -20, "-20|El archivo zip a enviar NO EXISTE."},
        {"-21", false, -21, "-21|El archivo zip tiene mas de un elemento permitido a enviar."},
        {"-22", false, -22,
         "-22|El elemento adjunto en el archivo ZIP NO es un archivo con extension XML."},
        {"-5", false, -5, "  "},
    };
    for (const Case& c : cases) {
        if (c.fakeCode != nullptr) {
            SetEnv("ORVANE_FAKE_ZIP_CODE", c.fakeCode);
        } else {
            UnsetEnv("ORVANE_FAKE_ZIP_CODE");
        }
        if (c.removeZip) {
            std::remove(zip.c_str());
        }
        std::remove(dump.c_str());
        EXPECT_EQ(Send(), c.code) << c.answer;
        EXPECT_STREQ(answer, c.answer);
        EXPECT_FALSE(Exists(dump)) << "the SOAP module must not be called: " << c.answer;
    }
    // In this folder the zip check cannot be made, so the call returns -1 while the answer reports
    // -19.
    OrvaneSetModuleFolder((std::string(ORVANE_FAKE_MODULES_DIR) + "/partial").c_str());
    EXPECT_EQ(Send(), -1);
    EXPECT_STREQ(answer, "-19|Al invocar libreria commons validate zip.");
}

// When the first or second field is nonzero, the answer is the third and fourth fields joined by
// '|', even when both are empty, so "7|2|||" gives "|". The first field is always the return code.
TEST_F(RequestsTest, ServiceFailuresAndMissingSoapModule) {
    struct Case {
        const char* fake;
        int code;
        const char* answer;
    } cases[] = {
        {"-1|0|E99|sin conexion|", -1, "E99|sin conexion"},
        {"-1|1|E98|caido|", -1, "E98|caido"},
        {"0|1|0150|El archivo ya fue enviado|", 0, "0150|El archivo ya fue enviado"},
        {"7|2|||", 7, "|"},
    };
    for (const Case& c : cases) {
        SetEnv("ORVANE_FAKE_SOAP", c.fake);
        EXPECT_EQ(Send(), c.code) << c.fake;
        EXPECT_STREQ(answer, c.answer);
        EXPECT_EQ(Receive(), c.code) << c.fake;
        EXPECT_STREQ(answer, c.answer);
    }
    // Without the SOAP module nothing was sent, and the host is told so.
    OrvaneSetModuleFolder(
        ModuleFolderWith(work / "nosoap", {"qemo_winipcfg", "qemo_common"}).c_str());
    // When the SOAP library is missing, both requests report -18.
    EXPECT_EQ(Send(), -18);
    EXPECT_STREQ(answer, "-18|Al invocar libreria del servicio web.");
    EXPECT_EQ(Receive(), -18);
    EXPECT_STREQ(answer, "-18|Al invocar libreria del servicio web.");
}

// With generateResponse set, the acknowledgement is written in text mode to
// orvane_acuse_<number>_<fourth field>.xml, so "\n" becomes "\r\n", and a second send appends to
// the same file. The answer still carries the raw text.
TEST_F(RequestsTest, AcknowledgementFilesInSourceIn) {
    // Written to its file when asked, appended for a second acknowledgement.
    Set("configuration.generateResponse", "true");
    SetEnv("ORVANE_FAKE_SOAP", "0|0||ID-7|<acuse n=\"1\"/>\n");
    ASSERT_EQ(Send("T-1"), 0);
    ASSERT_EQ(Send("T-1"), 0);
    EXPECT_STREQ(answer, "<acuse n=\"1\"/>\n");
    EXPECT_EQ(ReadBytes(SourceIn("orvane_acuse_T-1_ID-7.xml")),
              "<acuse n=\"1\"/>\r\n<acuse n=\"1\"/>\r\n");

    Set("configuration.generateResponse", "false");
    SetEnv("ORVANE_FAKE_SOAP", "0|0||ID-8|<acuse/>");
    ASSERT_EQ(Send("T-2"), 0);
    EXPECT_FALSE(Exists(SourceIn("orvane_acuse_T-2_ID-8.xml")));

    // A large acknowledgement arrives as a file and is moved; the big-file
    // case wins over generateResponse.
    Set("configuration.generateResponse", "true");
    const std::string big = work / "big-acuse.xml";
    WriteBytes(big, std::string(200000, 'x'));
    // ACUSE_FILE_BIG makes the last field a path. That file is moved into SourceIn, and the answer
    // becomes its new path. With no ID, the name takes 19 digits in its place.
    SetEnv("ORVANE_FAKE_SOAP", ("0|0|ACUSE_FILE_BIG||" + big).c_str());
    ASSERT_EQ(Send("T-3"), 0);
    std::string moved = answer;
    EXPECT_TRUE(std::regex_match(
        moved, std::regex(Literal(SourceIn("orvane_acuse_T-3_")) + "[0-9]{19}\\.xml")))
        << moved;
    EXPECT_EQ(ReadBytes(moved).size(), 200000u);
    EXPECT_FALSE(Exists(big));

    // The same name again never replaces the stored acknowledgement.
    WriteBytes(big, "second");
    // With an ID, the name uses the ID. A name already taken gets a _1 suffix instead of replacing
    // the stored file.
    SetEnv("ORVANE_FAKE_SOAP", ("0|0|ACUSE_FILE_BIG|ID-9|" + big).c_str());
    ASSERT_EQ(Send("T-3"), 0);
    WriteBytes(big, "third");
    ASSERT_EQ(Send("T-3"), 0);
    EXPECT_EQ(ReadBytes(SourceIn("orvane_acuse_T-3_ID-9.xml")), "second");
    EXPECT_EQ(ReadBytes(SourceIn("orvane_acuse_T-3_ID-9_1.xml")), "third");

    // A SourceIn that does not exist: the module's file stays and its path is the answer.
    Set("configuration.pathSourceIn", work / "missing");
    WriteBytes(big, "kept");
    // When SourceIn is missing, the module's file stays where it is and its own path becomes the
    // answer.
    ASSERT_EQ(Send("T-4"), 0);
    EXPECT_EQ(std::string(answer), big);
    EXPECT_EQ(ReadBytes(big), "kept");
}

TEST_F(RequestsTest, NamesFromOutsideCannotLeaveSourceIn) {
    Set("configuration.generateResponse", "true");
    SetEnv("ORVANE_FAKE_SOAP", "0|0||../../escape|<acuse/>");
    // The '/' in the transaction number and in the ID becomes '_', so "../T" becomes ".._T" and
    // the file lands inside SourceIn.
    ASSERT_EQ(Send("../T"), 0);
    EXPECT_TRUE(Exists(SourceIn("orvane_acuse_.._T_.._.._escape.xml")));
    EXPECT_FALSE(Exists(work / "escape.xml"));
}

TEST_F(RequestsTest, ResponseFilesAreMovedUnderUniqueNames) {
    const std::string delivered = work / "respuesta.xml";
    SetEnv("ORVANE_FAKE_SOAP", ("3|0|00||" + delivered).c_str());
    WriteBytes(delivered, "<r>1</r>");
    // A code of "00" moves the delivered file to orvane_response_<19 digits>, with an optional _n
    // suffix, and the return code 3 is passed on.
    ASSERT_EQ(Receive(), 3);
    std::string first = answer;
    EXPECT_TRUE(std::regex_match(
        first, std::regex(Literal(SourceIn("orvane_response_")) + "[0-9]{19}(_[0-9]+)?\\.xml")))
        << first;
    EXPECT_EQ(ReadBytes(first), "<r>1</r>");
    EXPECT_FALSE(Exists(delivered));

    // A second response gets a new name, and the first file stays unchanged.
    WriteBytes(delivered, "<r>2</r>");
    ASSERT_EQ(Receive(), 3);
    std::string second = answer;
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadBytes(second), "<r>2</r>");
    EXPECT_EQ(ReadBytes(first), "<r>1</r>");

    // Announced but missing: the module is not trusted, and no path is handed over.
    ASSERT_EQ(Receive(), -28);
    EXPECT_STREQ(answer, "-28|El archivo de respuesta anunciado no existe.");

    // Any code other than exactly "00" leaves the answer as the caller passed it.
    for (const char* code : {"0", "000", "00 "}) {
        SetEnv("ORVANE_FAKE_SOAP", (std::string("0|0|") + code + "||" + delivered).c_str());
        WriteBytes(delivered, "x");
        // These codes are only near "00", so the file is not moved and the answer keeps the "  "
        // that Receive wrote.
        EXPECT_EQ(Receive(), 0);
        EXPECT_STREQ(answer, "  ") << code;
        EXPECT_TRUE(Exists(delivered));
    }
}

TEST_F(RequestsTest, ValuesThatDoNotFitTheirFieldsAreRefused) {
    // A transaction number or query too long for its record field is refused with its own code
    // before anything is sent. An over-long send URL, here 157 characters, fails both requests
    // with -17.
    EXPECT_EQ(Send(std::string(50, '9')), -14);
    EXPECT_EQ(Receive(std::string(4096, 'q')), -16);
    EXPECT_EQ(Receive(""), 0);  // an empty query is passed on
    Set("webservices.send", "http://" + std::string(150, 'h'));
    EXPECT_EQ(Send(), -17);
    EXPECT_STREQ(answer, "-17|El valor de webservices.send es demasiado largo.");
    EXPECT_EQ(Receive(), -17);
}

}  // namespace

/*
 * Drives orvaneClient::Transaction against an installation folder prepared by the InstallationTest
 * fixture. Initialisation validates application.properties and log4cplus.properties, appends error
 * blocks to ERROR_orvane_inicializar.txt and starts logging. FinalizeClass then seals the running
 * log with a digest line and archives logs from earlier days. Results are read back through the
 * fixture's Init, Status, File and Setting helpers and from the bytes of the files left behind.
 * log4cplus::Logger::shutdown is called before a log is read, so its appenders flush and close. On
 * Windows, registry keys are planted to check how the installation path is found.
 */
#include "transaction.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fileaudit.h"
#include "installation.h"
#include "installation_fixture.h"
#include "orvane_api.h"
#include "propertiesfile.h"
#include "split.h"
#include "testsupport.h"

namespace {

using orvane_test::AgeFile;
using orvane_test::Exists;
using orvane_test::ReadBytes;
using orvane_test::TempDir;
using orvane_test::WriteBytes;
using orvaneClient::Transaction;

using TransactionTest = orvane_test::InstallationTest;
using orvane_test::kConfig;
using orvane_test::kStars63;
using orvane_test::kStars79;
using orvane_test::LocalDateSuffix;
using orvane_test::Setting;

// Each case breaks the installation in one way and then checks three things: the status from
// Status, the "status|message" answer when a message is given, and the exact bytes of the error
// file. Both missing-key cases expect the same keysBlock. So one look-up that finds two missing
// keys still writes a single block, not one block per key.
TEST_F(TransactionTest, FailedValidationsGiveTheirStatusAndErrorBlocks) {
    // Every error block starts with this frame, a 63-star line followed by the title line, and
    // ends with "\r\n  \r\n".
    const std::string frame = kStars63 + "\r\nError al Inicializar el API - ORVANE\r\n";
    const std::string keysBlock = frame + "El archivo de propiedades de la aplicacion : \r\n" +
                                  File("application.properties") +
                                  "\r\nNo tiene las claves necesarias o algun valor es "
                                  "incorrecto!\r\n  \r\n";
    const std::string kAlteredMessage =
        "El archivo log4cplus.properties no tiene los valores correctos o han sido "
        "modificados, DEBERA DE RESTAURAR el archivo original.";
    const std::string alteredBlock =
        frame + "El archivo de propiedades de la auditoria : \r\n" + File("log4cplus.properties") +
        "\r\nNo tiene los valores correctos o han sido modificados, restaurara el archivo "
        "original\r\n  \r\n";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int status;
        std::string message;
        std::string errorFile;  // expected bytes; empty: no file
    } cases[] = {
        {"missing logging settings", [&] { std::remove(File("log4cplus.properties").c_str()); },
         -50, "Los archivos de configuracion del orvane no existen.",
         frame + "Los archivos de configuracion del orvane no existen : \r\n" +
             File("log4cplus.properties") + "\r\n" + File("application.properties") +
             "\r\nDeberian estar en la ruta especificada==> " + install + "\r\n  \r\n"},
        {"missing key",
         [&] {
             // Loads, edits and saves through PropertiesFile, so the file keeps the format the
             // module reads and only the one key is gone.
             orvane::PropertiesFile settings;
             settings.Load(File("application.properties"));
             settings.RemoveKey("proxy.namedomine");
             settings.Save(File("application.properties"));
         },
         -51,
         "El archivo application.properties no tiene las claves necesarias o algun valor es "
         "incorrecto.",
         keysBlock},
        {"first and last key missing (one look-up, one block)",
         [&] {
             orvane::PropertiesFile settings;
             settings.Load(File("application.properties"));
             settings.RemoveKey("authentication.guid");
             settings.RemoveKey("webservices.send");
             settings.Save(File("application.properties"));
         },
         -51, "", keysBlock},
        {"logging settings altered by one space",
         [&] {
             // A trailing space changes the bytes but leaves every key and value readable. So -52
             // comes from comparing the file's content, not from parsing it.
             WriteBytes(File("log4cplus.properties"),
                        ReadBytes(File("log4cplus.properties")) + " ");
         },
         -52, kAlteredMessage, alteredBlock},
        {"logging settings with one byte changed",
         [&] {
             std::string bytes = ReadBytes(File("log4cplus.properties"));
             // Flipping the low bit of the middle byte keeps the file's size the same. Only a
             // comparison of the content can tell it from the shipped file.
             bytes[bytes.size() / 2] ^= 0x01;
             WriteBytes(File("log4cplus.properties"), bytes);
         },
         -52, kAlteredMessage, alteredBlock},
    };
    for (const Case& c : cases) {
        // Runs the fixture's SetUp again, so each case damages a fresh installation and does not
        // inherit the previous case's broken files.
        SetUp();
        c.prepare();
        Transaction t;
        Init(t, install);
        auto [r, answer] = Status(t);
        EXPECT_EQ(r, c.status) << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(answer, std::to_string(c.status) + "|" + c.message) << c.name;
        }
        // The error file must match byte for byte. In the cases above, that block is what each
        // failing Init appended.
        EXPECT_EQ(ReadBytes(File("ERROR_orvane_inicializar.txt")), c.errorFile) << c.name;
        // Nothing was configured: finalising does nothing at all.
        t.FinalizeClass();
        EXPECT_FALSE(Exists(File("visor_sucesos.log"))) << c.name;
        EXPECT_FALSE(Exists(File("TEST.log"))) << c.name;
    }
}

// An empty installation path fails with -49. SendFile on the same object then returns that status
// and copies the same answer text into its output buffer.
TEST_F(TransactionTest, EmptyPathAndRepeatedFailures) {
    Transaction t;
    Init(t, "");
    auto [r, answer] = Status(t);
    EXPECT_EQ(r, -49);
    EXPECT_EQ(answer, "-49|No se pudo obtener la ruta del API en el registro del sistema.");
    // 128 KiB, so the buffer never limits how much answer text SendFile can copy.
    char sendAnswer[131072];
    EXPECT_EQ(t.SendFile("1", "a.zip", sendAnswer), -49);
    EXPECT_STREQ(sendAnswer, answer.c_str());

    // Two failing initialisations leave two blocks, in order.
    std::remove(File("application.properties").c_str());
    // Each failed Init appends its block rather than replacing the file. The second search starts
    // at first + 1, so it can only find a second copy of the text.
    Init(t, install);
    Init(t, install);
    std::string blocks = ReadBytes(File("ERROR_orvane_inicializar.txt"));
    size_t first = blocks.find("Los archivos de configuracion");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(blocks.find("Los archivos de configuracion", first + 1), std::string::npos);
}

// Digests the shipped log4cplus.properties and compares it with the constant held by the library.
// The -52 cases above depend on this constant matching the unaltered file.
TEST_F(TransactionTest, ShippedLoggingSettingsCarryTheExpectedDigest) {
    orvane::FileAudit proc;
    orvane::String digest;
    ASSERT_EQ(proc.DigestFile(kConfig + "log4cplus.properties", digest), 0);
    EXPECT_EQ(digest, orvane::kLoggingPropertiesDigest);
}

// On first use, Init rewrites application.properties. The new file starts with the header line,
// points every working folder into the installation, creates those folders and records the default
// adapter eth0.
TEST_F(TransactionTest, FirstInitialisationPreparesFoldersAndLogsInTheInstallation) {
    Transaction t;
    Init(t, install);
    EXPECT_EQ(Status(t).first, 0);  // the credentials are fine: the module answers 0

    const std::string app = File("application.properties");
    EXPECT_EQ(ReadBytes(app).rfind("#ORVANE Modulo Cliente\r\n", 0), 0u);
    EXPECT_EQ(Setting(app, "configuration.pathApplication"), install);
    for (const char* folder : {"AttachIn", "AttachOut", "SourceIn", "SourceOut"}) {
        EXPECT_EQ(Setting(app, std::string("configuration.path") + folder), File(folder));
        EXPECT_TRUE(Exists(File(folder))) << folder;
    }
    EXPECT_EQ(Setting(app, "configuration.deviceName"), "eth0");

    // Flushes and closes every appender, so TEST.log, RECV.log and orvane_sucesos.log hold
    // everything written so far.
    log4cplus::Logger::shutdown();
    std::string testLog = ReadBytes(File("TEST.log"));
    EXPECT_NE(testLog.find(kStars79 + "\r\n"), std::string::npos);
    EXPECT_NE(testLog.find("Iniciado en " + install + "\r\n"), std::string::npos);
    EXPECT_NE(testLog.find("InitializeDevice, get device default :: eth0\r\n"), std::string::npos);
    EXPECT_EQ(testLog.find("ReceiveFile"), std::string::npos);  // queries go to RECV.log
    EXPECT_NE(ReadBytes(File("RECV.log")).find("Funcion :: ReceiveFile "), std::string::npos);
    // SENT.log may be missing or empty, because no send was made.
    EXPECT_FALSE(Exists(File("SENT.log")) && !ReadBytes(File("SENT.log")).empty());
    EXPECT_NE(ReadBytes(File("orvane_sucesos.log")).find("Iniciado en"), std::string::npos);
    // A TEST.log under work/elsewhere would mean logging followed a path outside the installation.
    EXPECT_FALSE(Exists(work.path() + "/elsewhere/TEST.log"));

    // A second initialisation with another path leaves the settings alone.
    std::string before = ReadBytes(app);
    // The copy still names the first installation in configuration.pathApplication. So Init with
    // the copy's path must leave the copy's application.properties byte-identical.
    std::string other = work / "other";
    ASSERT_TRUE(orvane_test::CopyTree(install, other));
    Init(t, other);
    EXPECT_EQ(ReadBytes(other + orvane_test::kSeparator + "application.properties"), before);
}

// The sum wraps in int: 2147483647 + 1 gives -2147483648, written as -2147483647 - 1 because
// 2147483648 does not fit an int literal. FinalizeClass then renames orvane_sucesos.log to
// visor_sucesos.log and appends a seal line.
TEST_F(TransactionTest, FullCycleSealsTheRunningLog) {
    Transaction t;
    Init(t, install);
    EXPECT_EQ(t.Sum(2, 3), 5);
    EXPECT_EQ(t.Sum(2147483647, 1), -2147483647 - 1);
    t.FinalizeClass();

    EXPECT_FALSE(Exists(File("orvane_sucesos.log")));
    std::string sealed = ReadBytes(File("visor_sucesos.log"));
    // The seal line is the last line starting with "------=". The CR LF before it belongs to
    // neither the running text nor the line, hence signature + 2.
    const std::string tail = "\r\n------=";
    size_t signature = sealed.rfind(tail);
    ASSERT_NE(signature, std::string::npos);
    std::string running = sealed.substr(0, signature);  // the extra empty line follows it
    std::string line = sealed.substr(signature + 2);
    // Layout of the 55 bytes: 7 characters of "------=", then 44 characters of digest, then "--",
    // then CR LF. 7 + 44 + 2 + 2 = 55.
    ASSERT_EQ(line.size(), 55u);  // 53 characters and CR LF
    EXPECT_EQ(line.substr(51), "--\r\n");
    EXPECT_NE(running.find("Call orvaneClient::Transaction::Sum 2 - 3\r\n"), std::string::npos);
    EXPECT_NE(running.find("Finalizado.\r\n"), std::string::npos);

    // The digest covers the running text only, up to but not including the CR LF before the seal
    // line. The copy lets the system SHA-1 tool hash exactly those bytes.
    WriteBytes(work / "running.copy", running);
    std::string sum = orvane_test::SystemSha1(work / "running.copy");
    ASSERT_EQ(sum.size(), 40u);
    std::string grouped;
    // The 40 hex digits are printed in five groups of 8 joined by single spaces: 5 × 8 + 4 = 44
    // characters, at offset 7 of the line.
    for (int i = 0; i < 5; ++i) {
        grouped += (i ? " " : "") + sum.substr(i * 8, 8);
    }
    EXPECT_EQ(line.substr(7, 44), grouped);

    // Initialising again revives logging after the shutdown.
    Init(t, install);
    // Shutting down again makes the revived logger flush. The new entry goes into a fresh
    // orvane_sucesos.log, because the old one became visor_sucesos.log.
    t.Sum(7, 8);
    log4cplus::Logger::shutdown();
    EXPECT_NE(ReadBytes(File("orvane_sucesos.log")).find("Sum 7 - 8"), std::string::npos);
}

TEST_F(TransactionTest, FinalisationArchivesLogsOfEarlierDays) {
    Transaction t;
    Init(t, install);
    t.Sum(1, 1);
    // AgeFile moves each file's time back one day, so LocalDateSuffix(yesterday) gives the archive
    // name FinalizeClass should choose.
    const time_t yesterday = time(nullptr) - 86400;
    WriteBytes(File("visor_sucesos.log"), "old seal\r\n");
    AgeFile(File("visor_sucesos.log"), 86400);
    WriteBytes(File("RECV.log"), "old query\r\n");
    AgeFile(File("RECV.log"), 86400);
    // An archive name already taken is never replaced.
    WriteBytes(File("SENT.log"), "old send\r\n");
    AgeFile(File("SENT.log"), 86400);
    WriteBytes(File("SENT" + LocalDateSuffix(yesterday)), "earlier archive\r\n");
    t.FinalizeClass();

    // The day-old seal is archived before the new one is written. The new visor_sucesos.log
    // therefore holds this run's Sum entry and none of the old text.
    EXPECT_EQ(ReadBytes(File("visor_sucesos" + LocalDateSuffix(yesterday))), "old seal\r\n");
    EXPECT_EQ(ReadBytes(File("visor_sucesos.log")).find("old seal"), std::string::npos);
    EXPECT_NE(ReadBytes(File("visor_sucesos.log")).find("Sum 1 - 1"), std::string::npos);
    EXPECT_EQ(ReadBytes(File("RECV" + LocalDateSuffix(yesterday))), "old query\r\n");
    EXPECT_FALSE(Exists(File("RECV.log")));
    // SENT.log stays in place with its old bytes because its archive name already exists, and that
    // archive keeps its own content.
    EXPECT_EQ(ReadBytes(File("SENT.log")), "old send\r\n");
    EXPECT_EQ(ReadBytes(File("SENT" + LocalDateSuffix(yesterday))), "earlier archive\r\n");
    EXPECT_TRUE(Exists(File("TEST.log")));  // written today: keeps its name
}

TEST_F(TransactionTest, UnreadableRunningLogIsNeitherSealedNorDeleted) {
    Transaction t;
    Init(t, install);
    // Shuts logging down first, so the logger no longer has the running log open when it is
    // replaced by a folder.
    log4cplus::Logger::shutdown();
    // The running log cannot be digested: a folder stands where it should be.
    std::remove(File("orvane_sucesos.log").c_str());
    ASSERT_TRUE(orvane_test::MakeFolders(File("orvane_sucesos.log")));
    WriteBytes(File("visor_sucesos.log"), "kept\r\n");
    AgeFile(File("visor_sucesos.log"), 86400);
    // Digesting a folder fails. FinalizeClass then leaves the day-old visor_sucesos.log unarchived
    // and does not delete the running log.
    t.FinalizeClass();
    EXPECT_EQ(ReadBytes(File("visor_sucesos.log")), "kept\r\n");
    EXPECT_TRUE(Exists(File("orvane_sucesos.log")));
}

// The configured adapter is kept only when it exactly and case-sensitively equals a non-empty
// piece of the list in ORVANE_FAKE_NICS. Otherwise it is replaced with the default eth0 and
// TEST.log records the lookup. In "default but not listed", eth0 is not in "wlan0", so it is
// rewritten and logged even though the value stays eth0.
TEST_F(TransactionTest, AdapterSettingStandsOnlyWhenListed) {
    struct Case {
        const char* name;
        const char* setting;
        const char* adapters;
        bool replaced;
    } cases[] = {
        {"listed", "wlan0", "eth0|wlan0", false},
        {"case differs", "WLAN0", "eth0|wlan0", true},
        {"empty setting never matches empty pieces", "", "eth0||", true},
        {"listed among empty pieces", "wlan0", "|wlan0|", false},
        {"default but not listed", "eth0", "wlan0", true},
    };
    for (const Case& c : cases) {
        SetUp();
        orvane::PropertiesFile settings;
        settings.Load(File("application.properties"));
        // Both keys are removed before being set, so each case starts from a file holding exactly
        // one entry for each of them.
        settings.RemoveKey("configuration.deviceName");
        settings.RemoveKey("configuration.pathApplication");
        settings.SetValue("configuration.pathApplication", install);  // no first-use rewrite
        settings.SetValue("configuration.deviceName", c.setting);
        settings.Save(File("application.properties"));
        // Comments survive when nothing needs writing.
        const std::string bytes = "# kept comment\r\n" + ReadBytes(File("application.properties"));
        WriteBytes(File("application.properties"), bytes);
        orvane_test::SetEnv("ORVANE_FAKE_NICS", c.adapters);
        Transaction t;
        Init(t, install);
        if (c.replaced) {
            EXPECT_EQ(Setting(File("application.properties"), "configuration.deviceName"), "eth0")
                << c.name;
        } else {
            // The whole file, including the prepended comment line, must be unchanged. Any rewrite
            // through PropertiesFile would show up here.
            EXPECT_EQ(ReadBytes(File("application.properties")), bytes) << c.name;
        }
        log4cplus::Logger::shutdown();
        EXPECT_EQ(ReadBytes(File("TEST.log")).find("get device default") != std::string::npos,
                  c.replaced)
            << c.name;
        // Removing TEST.log lets the next case's check see only its own run's lines.
        std::remove(File("TEST.log").c_str());
    }
}

// With the module folder pointing at "none", the adapter list cannot be read. Init keeps the
// configured wlan7 and never looks up a default.
TEST_F(TransactionTest, MissingAdapterModuleKeepsTheConfiguredAdapter) {
    Set("configuration.deviceName", "wlan7");
    OrvaneSetModuleFolder((std::string(ORVANE_FAKE_MODULES_DIR) + "/none").c_str());
    Transaction t;
    Init(t, install);
    // Only the first-use working folders were added; the adapter stays.
    EXPECT_EQ(Setting(File("application.properties"), "configuration.deviceName"), "wlan7");
    // Initialised: a request gets as far as the missing SOAP module.
    EXPECT_EQ(Status(t).first, -18);
    log4cplus::Logger::shutdown();
    EXPECT_EQ(ReadBytes(File("TEST.log")).find("get device default"), std::string::npos);
}

// Split appends to the vector it is given and returns the vector's new size. Example: "a||b|" with
// empty pieces kept adds "a", "", "b", "" after "kept", so it returns 5. An empty text kept gives
// one empty piece; dropped, it gives none. A separator may be longer than one character.
TEST(SplitTest, PiecesWithAndWithoutEmptyOnes) {
    struct Case {
        const char* text;
        const char* separator;
        bool keepEmpty;
        orvane::Vector<orvane::String> pieces;
    } cases[] = {
        {"eth0|wlan0", "|", true, {"eth0", "wlan0"}},
        {"a||b|", "|", true, {"a", "", "b", ""}},
        {"a||b|", "|", false, {"a", "b"}},
        {"", "|", true, {""}},
        {"", "|", false, {}},
        {"a::b", "::", true, {"a", "b"}},
    };
    for (const Case& c : cases) {
        orvane::Vector<orvane::String> pieces = {"kept"};
        EXPECT_EQ(orvane::Split(c.text, c.separator, pieces, c.keepEmpty), c.pieces.size() + 1);
        pieces.erase(pieces.begin());
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

// The copy and the assigned object never call Init, yet both answer 0. A Sum through the copy also
// lands in the original's TEST.log.
TEST_F(TransactionTest, CopiesShareStateAndLogger) {
    Transaction t;
    Init(t, install);
    Transaction copy(t);
    Transaction assigned;
    assigned = t;
    EXPECT_EQ(Status(copy).first, 0);
    EXPECT_EQ(Status(assigned).first, 0);
    copy.Sum(40, 2);
    log4cplus::Logger::shutdown();
    EXPECT_NE(ReadBytes(File("TEST.log")).find("Sum 40 - 2"), std::string::npos);
}

TEST_F(TransactionTest, EncryptionAndProxySettings) {
    Transaction t;  // works before InitialClass
    char cipher[512];
    char clear[512];
    // Encryption needs no InitialClass. The cipher text shown is "ENC[" + kCryptoKey + "]" + the
    // clear text, and decrypting it restores "secreto".
    t.EncryptString("secreto", cipher);
    EXPECT_STREQ(cipher, (std::string("ENC[") + orvane::kCryptoKey + "]secreto").c_str());
    t.DecryptString(cipher, clear);
    EXPECT_STREQ(clear, "secreto");
    // Without modules, EncryptString writes an empty string instead of leaving the earlier cipher
    // text in the buffer.
    OrvaneSetModuleFolder((std::string(ORVANE_FAKE_MODULES_DIR) + "/none").c_str());
    t.EncryptString("secreto", cipher);
    EXPECT_STREQ(cipher, "");

    const std::string app = File("application.properties");
    // SaveProxySetting writes the five proxy keys it is given. It leaves other keys, such as
    // proxy.namedomine and webservices.send, as they were.
    t.SaveProxySetting(app.c_str(), "true", "10.0.0.1", "3128", "proxyuser", "pw");
    EXPECT_EQ(Setting(app, "proxy.active"), "true");
    EXPECT_EQ(Setting(app, "proxy.address"), "10.0.0.1");
    EXPECT_EQ(Setting(app, "proxy.port"), "3128");
    EXPECT_EQ(Setting(app, "proxy.user"), "proxyuser");
    EXPECT_EQ(Setting(app, "proxy.password"), "pw");
    EXPECT_EQ(Setting(app, "proxy.namedomine"), "");
    EXPECT_EQ(Setting(app, "webservices.send"),
              "http://127.0.0.1:18080/ol-ad-tobrisa-ws/ReceptorService.htm");
    // Empty arguments are stored as empty values, clearing the earlier address.
    t.SaveProxySetting(app.c_str(), "", "", "", "", "");
    EXPECT_EQ(Setting(app, "proxy.address"), "");

    const std::string fresh = work / "fresh.properties";
    // A file that does not exist is created, holding only the five proxy pairs.
    t.SaveProxySetting(fresh.c_str(), "false", "h", "1", "u", "p");
    orvane::PropertiesFile created;
    ASSERT_TRUE(created.Load(fresh));
    EXPECT_EQ(created.Pairs().size(), 5u);
}

#ifdef _WIN32
// A key below the machine's classes (which the classes root shows), with a
// default value unless `value` is null, as an installer writes it; removed
// again when the object goes.
class RegisteredClassKey {
  public:
    // Creates or opens HKLM\Software\Classes\key for writing. created_ is true only if the key was
    // made and, when value is given, its default value was also written as REG_SZ. The length
    // passed counts the terminator (strlen + 1).
    RegisteredClassKey(const std::string& key, const char* value)
        : key_("Software\\Classes\\" + key) {
        HKEY handle = nullptr;
        created_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE,
                                   nullptr, &handle, nullptr) == ERROR_SUCCESS;
        if (created_ && value != nullptr) {
            created_ =
                RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                               static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
        }
        // Closes the handle even when writing the value failed, because the key may have been
        // created anyway.
        if (handle != nullptr) {
            RegCloseKey(handle);
        }
    }
    ~RegisteredClassKey() {
        // The key and the keys above it that this object made (a key that
        // still has subkeys stays).
        std::string key = key_;
        // Deletes the key and then its parent, at most two levels. It stops once only
        // Software\Classes is left, which is 8 + 1 + 7 + 1 = 17 characters, so that key is never
        // removed. For CLSID\{id}\InprocServer32, the keys removed are InprocServer32 and then
        // {id}.
        for (int level = 0; level < 2 && key.size() > 17; ++level) {
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
            key = key.substr(0, key.rfind('\\'));
        }
    }
    bool created() const { return created_; }

  private:
    std::string key_;
    bool created_ = false;
};

// The automation server's registration names the installation folder: the
// folder of its library, read from the registry for reading only.
// "InprocServer" counts only where "InprocServer32" is absent.
TEST_F(TransactionTest, RegisteredServerNamesTheInstallationPath) {
    const std::string classId = "{6B3D2F1A-58C4-4E0B-9A7D-3C1E2F4A5B6C}";
    // A sentinel compared by pointer: a case holding it plants no key at all. A null pointer
    // plants the key without a default value.
    const char* const kNoKey = "<no key>";
    const char* const kNoValue = nullptr;
    // The registered value fits a 255-byte buffer with its terminator.
    const std::string longest = std::string(236, 'x');
    const std::string fits = longest + "\\orvane_export.dll";
    const std::string tooLong = "y" + fits;
    struct Case {
        const char* inprocServer32;
        const char* inprocServer;
        bool found;
        const char* path;
    } cases[] = {
        {"C:\\Archivos de programa\\orvane\\orvane_export.dll", kNoKey, true,
         "C:\\Archivos de programa\\orvane"},
        {"C:/Programs/App/orvane_export.dll", kNoKey, true, "C:/Programs/App"},
        {"C:\\Programs/App\\orvane_export.dll", kNoKey, true, "C:\\Programs/App"},
        {"orvane_export.dll", kNoKey, true, "orvane_export.dll"},
        {tooLong.c_str(), kNoKey, false, ""},
        {fits.c_str(), kNoKey, true, longest.c_str()},
        {kNoKey, "C:\\Old\\orvane_export.dll", true, "C:\\Old"},
        // A key that is there but cannot be read ends the lookup.
        {kNoValue, "C:\\Old\\orvane_export.dll", false, ""},
        {tooLong.c_str(), "C:\\Old\\orvane_export.dll", false, ""},
        {kNoKey, kNoKey, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inprocServer32 == nullptr ? "(no value)" : c.inprocServer32) +
                     " / " + (c.inprocServer == nullptr ? "(no value)" : c.inprocServer));
        // The ProgID's CLSID key names the class, and that class's InprocServer32 or InprocServer
        // key names the library.
        RegisteredClassKey progId("orvane_export.atlTransaction.1\\CLSID", classId.c_str());
        std::vector<std::unique_ptr<RegisteredClassKey>> keys;
        for (auto [name, value] : {std::pair{"InprocServer32", c.inprocServer32},
                                   std::pair{"InprocServer", c.inprocServer}}) {
            // Skips the sentinel. A null value still creates the key, with no default value, so it
            // is present but unreadable.
            if (value != kNoKey) {
                keys.push_back(
                    std::make_unique<RegisteredClassKey>("CLSID\\" + classId + "\\" + name, value));
                ASSERT_TRUE(keys.back()->created());
            }
        }
        // Checked after the class keys exist, so any failed key is still removed by its destructor
        // when the case ends.
        ASSERT_TRUE(progId.created());
        Transaction t;
        // Starts with non-empty text, so a failed lookup is seen to empty the buffer.
        char path[512] = "garbage";
        // The path is the value up to its last separator, either '/' or '\\', and the whole value
        // when it has none. Too long or unreadable, InprocServer32 fails the lookup without
        // falling back to InprocServer.
        EXPECT_EQ(t.GetPathProgId(path), c.found);
        EXPECT_STREQ(path, c.path);
        // Removed in the reverse order of their making.
        while (!keys.empty()) {
            // Popping from the back destroys InprocServer before InprocServer32. The class key
            // {id} still has a subkey at the first deletion and stays; the last deletion removes
            // it.
            keys.pop_back();
        }
    }
}
#endif

// With no registration, GetPathProgId returns false and empties the buffer.
TEST_F(TransactionTest, NoRegistryMeansNoInstallationPath) {
    Transaction t;
    char path[512] = "garbage";
    EXPECT_FALSE(t.GetPathProgId(path));
    EXPECT_STREQ(path, "");
}

}  // namespace

// XValidateZip of libqemo_common, loaded by name through the gateway. The
// archives are built here, most of them by hand so that headers can be forged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "faulthook.h"
#include "orvane_api.h"
#include "testsupport.h"
#include "wsroutine.h"
#include "zipbuilder.h"

namespace {

using namespace zipfixture;
using orvane_test::TempDir;

// Declares ISO-8859-1 and holds one non-ASCII byte, so valid content is not plain ASCII or UTF-8.
const std::string kXml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Invoice>\xD1</Invoice>";
const uint64_t kMiB = 1 << 20;

class ZipCheckTest : public ::testing::Test {
  protected:
    // Points the gateway at the build's library folder; TearDown clears it so later tests start
    // unset.
    void SetUp() override { OrvaneSetModuleFolder(ORVANE_LIB_DIR); }
    void TearDown() override { OrvaneSetModuleFolder(nullptr); }

    // Writes the bytes to envio.zip in the test's temp folder and validates that path; bound
    // reports whether the gateway found the function, and a false bound fails the test before the
    // code is compared.
    int Validate(const std::string& bytes) {
        std::string path = dir / "envio.zip";
        orvane_test::WriteBytes(path, bytes);
        bool bound = false;
        int code = orvane::WsRoutine().CallValidateZip(path.c_str(), &bound);
        EXPECT_TRUE(bound) << "qemo_common not found in " << ORVANE_LIB_DIR;
        return code;
    }

    TempDir dir;
};

// 100 MiB of zeros deflate to about 100 KiB; built once.
const Entry& Bomb() {
    // A function-local static, so the 100 MiB deflate runs on first use only and both bomb cases
    // share it.
    static const Entry bomb = DeflatedZeros("bomba.xml", 100 * kMiB);
    return bomb;
}

// Takes the entry by value, so forging never changes the caller's entry, including the shared
// Bomb().
Entry With(Entry entry, const std::function<void(Entry&)>& forge) {
    forge(entry);
    return entry;
}

// archive builds the bytes lazily when the test runs; code is the result expected from the
// validator.
struct Case {
    const char* label;
    std::function<std::string()> archive;
    int code;
};

// Codes the table expects: 0 accepted, -21 more than one entry, -22 refused name or file type, -23
// no entries, -24 unreadable structure, -25 content or header that fails the check, -26 declared
// size too large.
const Case kCases[] = {
    {"Valid", [] { return Build({Deflated("20100066603-01-F001-1.xml", kXml)}); }, 0},
    {"ValidStored", [] { return Build({Stored("factura.xml", kXml)}); }, 0},
    {"UpperCaseExtension", [] { return Build({Deflated("FACTURA.XML", kXml)}); }, 0},
    {"MixedCaseExtension", [] { return Build({Deflated("factura.XmL", kXml)}); }, 0},
    {"EmptyXmlFile", [] { return Build({Stored("vacio.xml", "")}); }, 0},
    {"TwoEntries",
     [] {
         return Build({Deflated("a.xml", kXml), Deflated("b.xml", kXml)});
     },
     -21},
    {"NotXml", [] { return Build({Deflated("factura.txt", kXml)}); }, -22},
    {"XmlThenOtherExtension", [] { return Build({Deflated("factura.xml.exe", kXml)}); }, -22},
    {"OnlyTheExtension", [] { return Build({Deflated(".xml", kXml)}); }, -22},
    {"OnlyTheExtensionInFolder", [] { return Build({Deflated("envios/.xml", kXml)}); }, -22},
    {"Folder",
     [] {
         // A trailing slash plus MS-DOS directory attribute 0x10 marks a folder entry, refused
         // even with an .xml name.
         return Build(
             {With(Stored("datos.xml/", ""), [](Entry& e) { e.externalAttributes = 0x10; })});
     },
     -22},
    {"InSubFolder", [] { return Build({Deflated("envios/2024/factura.xml", kXml)}); }, 0},
    {"EmptyFolderPart", [] { return Build({Deflated("envios//factura.xml", kXml)}); }, -22},
    {"DotFolderPart", [] { return Build({Deflated("./factura.xml", kXml)}); }, -22},
    {"ParentInName", [] { return Build({Deflated("../../factura.xml", kXml)}); }, -22},
    {"ParentInsideName", [] { return Build({Deflated("a/../../factura.xml", kXml)}); }, -22},
    {"SymbolicLink",
     [] {
         // Made-by high byte 3 marks a Unix entry, whose mode sits in the top 16 bits of the
         // external attributes; 0120777 is a symbolic link whose content is the target path.
         return Build({With(Stored("factura.xml", "/etc/passwd"), [](Entry& e) {
             e.madeBy = (3 << 8) | 20;
             e.externalAttributes = 0120777u << 16;
         })});
     },
     -22},
    {"UnixRegularFile",
     [] {
         // Same Unix origin but a regular-file mode 0100644 is accepted, so the refusal above
         // rests on the file type alone.
         return Build({With(Deflated("factura.xml", kXml), [](Entry& e) {
             e.madeBy = (3 << 8) | 20;
             e.externalAttributes = 0100644u << 16;
         })});
     },
     0},
    {"AbsoluteName", [] { return Build({Deflated("/tmp/factura.xml", kXml)}); }, -22},
    {"BackslashInName", [] { return Build({Deflated("..\\factura.xml", kXml)}); }, -22},
    {"DriveInName", [] { return Build({Deflated("C:factura.xml", kXml)}); }, -22},
    {"ControlCharacterInName", [] { return Build({Deflated("fac\ttura.xml", kXml)}); }, -22},
    {"NulInName", [] { return Build({Deflated(std::string("factura.exe\0.xml", 16), kXml)}); },
     -22},
    {"SpaceInName", [] { return Build({Deflated("factura 1.xml", kXml)}); }, 0},
    {"Windows1252Name", [] { return Build({Deflated("factura-\xD1o\xFA.xml", kXml)}); }, 0},
    {"EmptyArchive", [] { return Build({}); }, -23},
    {"NotAZip", [] { return kXml; }, -24},
    {"ZeroBytes", [] { return std::string(); }, -24},
    {"TruncatedInTheMiddle",
     [] {
         // Half the bytes cut off the central directory and end record.
         std::string whole = Build({Deflated("factura.xml", kXml)});
         return whole.substr(0, whole.size() / 2);
     },
     -24},
    {"TruncatedEndRecord",
     [] {
         // Drops only the last byte, the end record's comment length.
         std::string whole = Build({Deflated("factura.xml", kXml)});
         return whole.substr(0, whole.size() - 1);
     },
     -24},
    {"PrependedData", [] { return "MZ stub\r\n" + Build({Deflated("factura.xml", kXml)}); }, -24},
    {"EntryCountForged", [] { return Build({Deflated("factura.xml", kXml)}, 2); }, -24},
    {"CompressedSizePastTheEnd",
     [] {
         // The declared size is far beyond the archive, while the data bytes stay unchanged.
         return Build({With(Deflated("factura.xml", kXml),
                            [](Entry& e) { e.compressedSize = 0x7ffffff0; })});
     },
     -24},
    {"CorruptCrc",
     [] {
         // Flips one CRC bit; data and sizes stay intact, so only the checksum comparison can
         // catch it.
         return Build({With(Deflated("factura.xml", kXml), [](Entry& e) { e.crc ^= 0x00010000; })});
     },
     -25},
    {"CorruptCrcStored",
     [] { return Build({With(Stored("factura.xml", kXml), [](Entry& e) { e.crc ^= 1; })}); }, -25},
    {"CorruptDeflateStream",
     [] {
         // XORs every third byte of the deflate stream, leaving the headers intact.
         return Build({With(Deflated("factura.xml", kXml), [](Entry& e) {
             for (size_t i = 0; i < e.data.size(); i += 3) {
                 e.data[i] = static_cast<char>(e.data[i] ^ 0x5a);
             }
         })});
     },
     -25},
    {"SizeDeclaredTooSmall",
     [] { return Build({With(Deflated("factura.xml", kXml), [](Entry& e) { e.size -= 5; })}); },
     -25},
    {"SizeDeclaredTooLarge",
     [] { return Build({With(Deflated("factura.xml", kXml), [](Entry& e) { e.size += 5; })}); },
     -25},
    {"Encrypted",
     [] { return Build({With(Stored("factura.xml", kXml), [](Entry& e) { e.flags = 1; })}); }, -25},
    {"UnknownCompressionMethod",
     [] { return Build({With(Stored("factura.xml", kXml), [](Entry& e) { e.method = 77; })}); },
     -25},
    // Honest about its 100 MiB: refused without inflating.
    {"ZipBombDeclared", [] { return Build({Bomb()}); }, -26},
    // Claims 4 KiB but inflates to 100 MiB: reading stops after 4 KiB + 1.
    {"ZipBombLyingAboutItsSize",
     [] { return Build({With(Bomb(), [](Entry& e) { e.size = 4096; })}); }, -25},
    {"AbsurdDeclaredSize",
     [] {
         // A declared size near 4 GiB is refused as too large before any inflation, code -26
         // rather than a CRC mismatch.
         return Build({With(Deflated("factura.xml", kXml), [](Entry& e) { e.size = 0xfffffff0; })});
     },
     -26},
};

// gtest prints the parameter with this, showing the label instead of the struct's raw bytes.
void PrintTo(const Case& fixture, std::ostream* out) {
    *out << fixture.label;
}

class ZipFixtureTest : public ZipCheckTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ZipFixtureTest, GivesItsCode) {
    EXPECT_EQ(Validate(GetParam().archive()), GetParam().code);
}

// Each instance is named by its label, so labels must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Archives, ZipFixtureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(ZipCheckTest, ArchivesOfTheZipToolAreRead) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so the zip commands never run on Windows.
    GTEST_SKIP() << "the zip tool is a Linux program";
#endif
    orvane_test::WriteBytes(dir / "Factura.XML", kXml);
    orvane_test::WriteBytes(dir / "resumen.xml", kXml);
    // -X leaves out extra file attributes; the folder path is quoted for the shell.
    orvane_test::RunCommand("cd '" + dir.path() + "' && zip -q -X una.zip Factura.XML && " +
                            "zip -q -X dos.zip Factura.XML resumen.xml");
    orvane::WsRoutine gateway;
    EXPECT_EQ(gateway.CallValidateZip((dir / "una.zip").c_str()), 0);
    // The same XML files in a real two-entry archive still give -21.
    EXPECT_EQ(gateway.CallValidateZip((dir / "dos.zip").c_str()), -21);
}

TEST_F(ZipCheckTest, PathsThatNameNoFile) {
    orvane::WsRoutine gateway;
    // Every path naming no regular file gives -20: a missing file, a missing folder, a folder, an
    // empty string and null.
    EXPECT_EQ(gateway.CallValidateZip((dir / "no-existe.zip").c_str()), -20);
    EXPECT_EQ(gateway.CallValidateZip((dir / "no-existe/envio.zip").c_str()), -20);
    EXPECT_EQ(gateway.CallValidateZip(dir.path().c_str()), -20);  // a folder
    EXPECT_EQ(gateway.CallValidateZip(""), -20);
    EXPECT_EQ(gateway.CallValidateZip(nullptr), -20);
}

#ifdef _WIN32
// A device name opens without any file behind it.
TEST_F(ZipCheckTest, DeviceIsNoFile) {
    // On Windows the NUL device name opens successfully, so it is checked as no file.
    EXPECT_EQ(orvane::WsRoutine().CallValidateZip("NUL"), -20);
}
#else
// A FIFO would block an ordinary open until a writer comes.
TEST_F(ZipCheckTest, FifoIsNotOpenedForReading) {
    std::string fifo = dir / "envio.zip";
    // The FIFO takes the name Validate would use; the expected -20 shows it is refused instead of
    // opened and left waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(orvane::WsRoutine().CallValidateZip(fifo.c_str()), -20);
}
#endif

// Nonzero only for ORVANE_FILE_OPEN, so every other file operation goes on as usual.
int FailEveryOpen(int operation, const char*) {
    return operation == ORVANE_FILE_OPEN;
}

// A file that cannot be opened is unreadable, never a valid or missing one.
TEST_F(ZipCheckTest, FailedOpenIsUnreadable) {
    // The hook is installed through the library's exported setter, reached by loading the library
    // file directly.
    void* module =
        orvane_test::OpenLibrary(orvane_test::LibraryFile(ORVANE_LIB_DIR, "qemo_common"));
    ASSERT_NE(module, nullptr);
    auto setHook = reinterpret_cast<void (*)(OrvaneFaultHook)>(
        orvane_test::LibrarySymbol(module, "OrvaneModuleSetFaultHook"));
    ASSERT_NE(setHook, nullptr);
    setHook(FailEveryOpen);
    EXPECT_EQ(Validate(Build({Deflated("factura.xml", kXml)})), -27);
    // Clearing the hook and getting 0 on the same archive shows that the forced open failure alone
    // caused -27.
    setHook(nullptr);
    EXPECT_EQ(Validate(Build({Deflated("factura.xml", kXml)})), 0);
    orvane_test::CloseLibrary(module);
}

TEST_F(ZipCheckTest, FileOperationsAreNotSupported) {
    orvane::WsRoutine gateway;
    bool bound = false;
    // All four file operations give -40 whatever their arguments; bound is checked once, on the
    // first call.
    EXPECT_EQ(gateway.CallEncryptFile(1, 2, 3, &bound), -40);
    EXPECT_TRUE(bound);
    EXPECT_EQ(gateway.CallDecryptFile(0, -1, 7), -40);
    EXPECT_EQ(gateway.CallZipFiles(1, 2, 3), -40);
    EXPECT_EQ(gateway.CallUnZipFiles(4, 5), -40);
}

}  // namespace

/*
 * Checks the platform layer on its own: wildcard matching by Windows search rules, renames that
 * may or may not overwrite, text-mode writing and line reading, Windows-1252 to UTF-16 conversion,
 * and class-registry lookups. Each file test builds its files in its own TempDir, so no case
 * depends on another. The registry test has a Windows form and a POSIX form, and only one of them
 * is compiled.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "platform/wildcard.h"
#include "testsupport.h"
#include "textfile.h"

namespace {

namespace platform = orvane::platform;
using orvane_test::ReadBytes;
using orvane_test::TempDir;
using orvane_test::WriteBytes;

// Only '*' and '?' are special, so brackets are literal and "[ab]" matches only the name "[ab]".
// '?' takes exactly one character, so it fails on an empty name. '*' takes any run, so in
// "aXbYbZc" the first '*' covers "X" and the second covers "YbZ".
TEST(PlatformTest, WildcardMatchesAsTheWindowsSearch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything", true},
        {"*.log", "RECV.log", true},
        {"*.log", "RECV.logs", false},
        {"R??V.log", "RECV.log", true},
        {"R?V.log", "RECV.log", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"[ab]", "a", false},
        {"[ab]", "[ab]", true},
        {"", "", true},
        {"*", "", true},
        {"?", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match)
            << c.pattern << " ~ " << c.name;
    }
}

// RenameNoReplace returns false and leaves both files as they were when the target exists, while
// RenameReplace overwrites the target.
TEST(PlatformTest, RenameNoReplaceNeverOverwrites) {
    TempDir dir;
    WriteBytes(dir / "a", "A");
    WriteBytes(dir / "b", "B");
    EXPECT_FALSE(platform::RenameNoReplace(dir / "a", dir / "b"));
    EXPECT_EQ(ReadBytes(dir / "a"), "A");
    EXPECT_EQ(ReadBytes(dir / "b"), "B");
    EXPECT_TRUE(platform::RenameNoReplace(dir / "a", dir / "c"));
    EXPECT_EQ(ReadBytes(dir / "c"), "A");
    EXPECT_FALSE(orvane_test::Exists(dir / "a"));
    EXPECT_TRUE(platform::RenameReplace(dir / "c", dir / "b"));
    EXPECT_EQ(ReadBytes(dir / "b"), "A");
}

// Every '\n' becomes "\r\n", even one already preceded by '\r', so "b\r\n" is written as
// "b\r\r\n". Append mode keeps what the file already holds.
TEST(PlatformTest, TextModeWritesCrLfAndReadsBothLineEnds) {
    TempDir dir;
    {
        orvane::TextWriter writer(dir / "t", platform::OpenMode::CreateTruncate);
        ASSERT_TRUE(writer.IsOpen());
        writer.Write("a\nb\r\n");
        writer.WriteLine("c");
        EXPECT_TRUE(writer.Close());
    }
    EXPECT_EQ(ReadBytes(dir / "t"), "a\r\nb\r\r\nc\r\n");
    {
        orvane::TextWriter writer(dir / "t", platform::OpenMode::Append);
        writer.WriteLine("d");
    }
    EXPECT_EQ(ReadBytes(dir / "t"), "a\r\nb\r\r\nc\r\nd\r\n");

    // Only "\r\n" and "\n" end a line, so a lone '\r' stays in the text. A trailing line end
    // yields a final empty line, and an empty file yields one empty line. Here 0x1A is an ordinary
    // byte, whereas the properties loader stops at it.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\r\n", {"a\rb\r", ""}},
        {"x\x1Ay\n", {"x\x1Ay", ""}},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / "r", c.bytes);
        orvane::LineReader reader(dir / "r", false);
        std::vector<std::string> lines;
        orvane::String line;
        while (reader.ReadLine(&line)) {
            lines.emplace_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.bytes;
    }
}

TEST(PlatformTest, CodePageConversionRoundTripsWindows1252) {
    orvane::String all;
    // The bytes run from 1 to 255, so wide[i - 1] holds the conversion of byte i.
    for (int byte = 1; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const orvane::U16String wide = platform::AnsiToUtf16(all);
    // These are the standard Windows-1252 mappings: 0x80 is the euro sign and 0xD1 is U+00D1.
    EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
    EXPECT_EQ(wide[0xD1 - 1], u'\u00D1');
    EXPECT_EQ(platform::Utf16ToAnsi(wide), all);
    // A character with no Windows-1252 byte comes back as '?'.
    EXPECT_EQ(platform::Utf16ToAnsi(u"\u4E2D"), "?");
}

#ifdef _WIN32
// Keys of a class that every Windows (and Wine) registers, read for reading
// only, as an ordinary user may.
TEST(PlatformTest, RegistryLookupsOfTheClassesRoot) {
    using platform::ClassesRootRead;
    orvane::String classId;
    EXPECT_FALSE(platform::ClassIdFromProgId(u"orvane_export.atlTransaction.1", &classId));
    ASSERT_TRUE(platform::ClassIdFromProgId(u"Scripting.FileSystemObject", &classId));
    EXPECT_EQ(classId, "{0D43FE01-F093-11CF-8940-00A0C9054228}");
    const orvane::String key = "CLSID\\" + classId + "\\ProgID";
    char buffer[255] = "x";
    // This reads the default value of CLSID\{...}\ProgID and expects it to name the same class it
    // was looked up from.
    ASSERT_EQ(platform::ReadClassesRootDefault(key, buffer, sizeof(buffer)), ClassesRootRead::Read);
    EXPECT_STREQ(buffer, "Scripting.FileSystemObject");
    // A value that does not fit is no value at all, but its key is there.
    char small[8] = "x";
    // When the buffer is too small, the result is ValueNotRead and the buffer is emptied, even
    // though the key exists.
    EXPECT_EQ(platform::ReadClassesRootDefault(key, small, sizeof(small)),
              ClassesRootRead::ValueNotRead);
    EXPECT_STREQ(small, "");
    // When the key is missing, the result is KeyNotOpened, and the buffer is emptied even though
    // it held a value from the earlier read.
    EXPECT_EQ(platform::ReadClassesRootDefault("CLSID\\{no-such-class}", buffer, 255),
              ClassesRootRead::KeyNotOpened);
    EXPECT_STREQ(buffer, "");
}
#else
// There is no registry here, so every lookup fails with KeyNotOpened and an empty buffer.
TEST(PlatformTest, RegistryIsAbsentOnPosix) {
    orvane::String classId;
    char buffer[255] = "x";
    EXPECT_FALSE(platform::ClassIdFromProgId(u"orvane_export.atlTransaction.1", &classId));
    EXPECT_EQ(platform::ReadClassesRootDefault("CLSID", buffer, sizeof(buffer)),
              platform::ClassesRootRead::KeyNotOpened);
    EXPECT_STREQ(buffer, "");
}
#endif

}  // namespace

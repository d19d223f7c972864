/*
 * Pins down how PropertiesFile reads, keeps and writes key=value settings. Load splits each line
 * at its first '=' and merges the pairs into the map without overwriting keys already there.
 * SetValue only adds keys that are absent, so a change needs RemoveKey first. Save writes a fixed
 * comment header and then the pairs in byte order with CRLF line ends, replacing the file while
 * keeping its permission bits on POSIX or its attributes on Windows.
 */
#include "propertiesfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "testsupport.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

using orvane::PropertiesFile;
using orvane_test::ReadBytes;
using orvane_test::TempDir;
using orvane_test::WriteBytes;

// Every Save starts with these four lines, even when the map is empty. None of them contains '=',
// so Load skips them and a load-then-save cycle does not multiply them.
const std::string kHeader =
    "#ORVANE Modulo Cliente\r\n"
    "#Copyright (c) 2010 ORVANE, todos los derechos reservados.\r\n"
    "#Ultima Revision: 26/05/2010\r\n"
    "   \r\n";

// The expected map is compared whole, so any extra or missing key fails the case.
struct LoadCase {
    const char* name;
    std::string bytes;
    orvane::Map<orvane::String, orvane::String> expected;
};

// The key is everything before the first '=', with no trimming, and a '#' line is a comment only
// when it has no '='. A repeated key keeps its first value, and a byte-order mark is not stripped.
// Only "\r\n" or "\n" ends a line, 0x1A stops the input, and backslashes are not escapes.
TEST(PropertiesFileTest, LoadsLinesAsTheSettingsSyntaxSays) {
    const LoadCase cases[] = {
        {"equals in value", "x=y=z\n", {{"x", "y=z"}}},
        {"empty key and value", "=v\r\nk=\r\n", {{"", "v"}, {"k", ""}}},
        {"no trimming", " k = v \t\n", {{" k ", " v \t"}}},
        {"hash line with equals is a pair", "#c=1\n# plain comment\n", {{"#c", "1"}}},
        {"first key wins", "k=1\nk=2\n", {{"k", "1"}}},
        {"last line without line end", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"byte-order mark belongs to key", "\xEF\xBB\xBFk=v\n", {{"\xEF\xBB\xBFk", "v"}}},
        {"lone CR is part of the value", "k=a\rb\r\n", {{"k", "a\rb"}}},
        {"0x1A ends the input",
         "a=1\n\x1A"
         "b=2\n",
         {{"a", "1"}}},
        {"backslashes stay", "p=C:\\x\\y\n", {{"p", "C:\\x\\y"}}},
        {"empty file", "", {}},
    };
    TempDir dir;
    for (const LoadCase& c : cases) {
        WriteBytes(dir / "a.properties", c.bytes);
        PropertiesFile file;
        // Load succeeds even for an empty file, which then adds no pairs.
        EXPECT_TRUE(file.Load(dir / "a.properties")) << c.name;
        EXPECT_EQ(file.Pairs(), c.expected) << c.name;
    }
}

TEST(PropertiesFileTest, CrLfAndLfFilesLoadAlike) {
    TempDir dir;
    WriteBytes(dir / "crlf", "a=1\r\nb=2\r\n");
    WriteBytes(dir / "lf", "a=1\nb=2\n");
    PropertiesFile crlf;
    PropertiesFile lf;
    ASSERT_TRUE(crlf.Load(dir / "crlf"));
    ASSERT_TRUE(lf.Load(dir / "lf"));
    EXPECT_EQ(crlf.Pairs(), lf.Pairs());
}

// A key that is already in memory keeps its value over the file's value. A missing file returns
// false and leaves the map untouched.
TEST(PropertiesFileTest, LoadMergesAndMissingFileLeavesMapAlone) {
    TempDir dir;
    WriteBytes(dir / "a", "k=file\nn=new\n");
    PropertiesFile file;
    file.SetValue("k", "memory");
    EXPECT_FALSE(file.Load(dir / "missing"));
    EXPECT_EQ(file.Pairs().size(), 1u);
    EXPECT_TRUE(file.Load(dir / "a"));
    orvane::String value;
    EXPECT_TRUE(file.GetValue("k", value));
    EXPECT_EQ(value, "memory");
    EXPECT_TRUE(file.GetValue("n", value));
    EXPECT_EQ(value, "new");
}

// A second SetValue on the same key is ignored. RemoveKey returns false for an absent key, and a
// key can be changed only by removing it and setting it again, as InstallationTest::Set does.
TEST(PropertiesFileTest, SetValueKeepsOldValueUntilRemoved) {
    PropertiesFile file;
    file.SetValue("k", "old");
    file.SetValue("k", "new");
    orvane::String value = "untouched";
    EXPECT_FALSE(file.GetValue("missing", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(file.GetValue("k", value));
    EXPECT_EQ(value, "old");
    EXPECT_TRUE(file.RemoveKey("k"));
    EXPECT_FALSE(file.RemoveKey("k"));
    file.SetValue("k", "new");
    EXPECT_TRUE(file.GetValue("k", value));
    EXPECT_EQ(value, "new");
}

// The pairs are ordered by unsigned byte, so 'B' (0x42) comes before 'a' (0x61) and 0xE9 comes
// last. Values are not escaped, so the "\n" in "multi" is written as CRLF.
TEST(PropertiesFileTest, SaveWritesHeaderThenPairsInByteOrder) {
    TempDir dir;
    PropertiesFile file;
    EXPECT_TRUE(file.Save(dir / "empty"));
    EXPECT_EQ(ReadBytes(dir / "empty"), kHeader);

    file.SetValue("b", "2");
    file.SetValue("a", "1");
    file.SetValue("B", "3");
    file.SetValue("\xE9", "high byte sorts last");
    file.SetValue("multi", "x\ny=z");
    EXPECT_TRUE(file.Save(dir / "s"));
    EXPECT_EQ(ReadBytes(dir / "s"), kHeader +
                                        "B=3\r\na=1\r\nb=2\r\nmulti=x\r\ny=z\r\n"
                                        "\xE9=high byte sorts last\r\n");

    // The value with a line break loads back as two lines.
    PropertiesFile again;
    ASSERT_TRUE(again.Load(dir / "s"));
    orvane::String value;
    EXPECT_TRUE(again.GetValue("multi", value));
    EXPECT_EQ(value, "x");
    EXPECT_TRUE(again.GetValue("y", value));
    EXPECT_EQ(value, "z");
}

// Lines without '=' are not kept: "# comment" is gone after the save. The folder listing shows
// that no temporary file is left beside the target.
TEST(PropertiesFileTest, SaveReplacesWholeFileKeepingPermissionsAndLeavesNoTemporary) {
    TempDir dir;
    std::string path = dir / "app.properties";
    WriteBytes(path, "# comment\nz=1\n");
#ifndef _WIN32
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
#endif
    PropertiesFile file;
    ASSERT_TRUE(file.Load(path));
    file.SetValue("a", "0");
    EXPECT_TRUE(file.Save(path));
    EXPECT_EQ(ReadBytes(path), kHeader + "a=0\r\nz=1\r\n");
#ifndef _WIN32
    // Windows files carry no permission bits (the platform layer keeps their
    // attributes instead).
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
    EXPECT_EQ(orvane_test::FolderNames(dir.path()), std::vector<std::string>{"app.properties"});
}

#ifdef _WIN32
// Windows files carry attributes instead of permission bits: a save keeps
// them, and a read-only file is left as it was.
TEST(PropertiesFileTest, SaveKeepsAttributesAndLeavesReadOnlyFilesAlone) {
    TempDir dir;
    std::string path = dir / "app.properties";
    WriteBytes(path, "z=1\n");
    // The hidden attribute must still be set after the save rewrites the file.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    PropertiesFile file;
    ASSERT_TRUE(file.Load(path));
    file.SetValue("a", "0");
    EXPECT_TRUE(file.Save(path));
    EXPECT_EQ(ReadBytes(path), kHeader + "a=0\r\nz=1\r\n");
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    // A read-only file makes Save return false, and both the content and the folder stay as they
    // were.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    file.SetValue("b", "2");
    EXPECT_FALSE(file.Save(path));
    EXPECT_EQ(ReadBytes(path), kHeader + "a=0\r\nz=1\r\n");
    EXPECT_EQ(orvane_test::FolderNames(dir.path()), std::vector<std::string>{"app.properties"});
}
#endif

// Save does not create missing folders. It fails and leaves no trace.
TEST(PropertiesFileTest, SaveIntoMissingFolderFailsAndCreatesNothing) {
    TempDir dir;
    PropertiesFile file;
    file.SetValue("a", "1");
    EXPECT_FALSE(file.Save(dir / "missing/app.properties"));
    EXPECT_FALSE(orvane_test::Exists(dir / "missing"));
}

}  // namespace

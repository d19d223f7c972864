/*
 * Unit tests for FileUtil's string, timestamp and folder helpers and for FileOps' existence, size
 * and block-copy calls. Each test works on literal inputs or on files written into a TempDir that
 * is used only by that test. Most tests are tables of cases that pair an input with its expected
 * result and print the position or path of any case that fails.
 */
#include "fileutil.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "testsupport.h"

namespace {

using orvane::FileOps;
using orvane::FileUtil;
using orvane_test::ReadBytes;
using orvane_test::TempDir;
using orvane_test::WriteBytes;

// Position and count index into the 24-character ctime text. {20, 23} runs past the end and gets
// only the four characters left, "2012". A zero or negative count, or a position at or past the
// end, gives an empty string.
TEST(FileUtilTest, SubStringCutsAndClamps) {
    const char* ctimeText = "Tue Feb  7 13:05:09 2012";
    struct Case {
        int position;
        int count;
        const char* expected;
    } cases[] = {
        {4, 3, "Feb"}, {20, 23, "2012"}, {0, 0, ""}, {0, -1, ""}, {24, 3, ""}, {100, 3, ""},
    };
    FileUtil lib1;
    for (const Case& c : cases) {
        EXPECT_STREQ(lib1.SubString(ctimeText, c.position, c.count), c.expected)
            << c.position << "," << c.count;
    }
    // Inputs longer than the cut buffer are cut short, never written past it.
    std::string longText(2000, 'x');
    // A 2000-character request comes back with kCutBufferSize - 1 characters, which leaves the
    // buffer's last byte for the terminator.
    EXPECT_EQ(std::string(lib1.SubString(longText.c_str(), 0, 2000)).size(),
              FileUtil::kCutBufferSize - 1);
}

TEST(FileUtilTest, LastBackslash) {
    FileUtil lib1;
    EXPECT_EQ(lib1.LastBackslash("no separators"), -1);
    // The index is zero-based: in C:\a\b the characters are C, :, \, a, \, b, so the last
    // backslash is at 4.
    EXPECT_EQ(lib1.LastBackslash("C:\\a\\b"), 4);
    EXPECT_EQ(lib1.LastBackslash("abcd\\"), 4);
}

TEST(FileUtilTest, TimestampNameIsUtcDigitsAndStableWithinASecond) {
    FileUtil lib1;
    time_t before = time(nullptr);
    std::string first = lib1.MakeTimestampName();
    std::string second = lib1.MakeTimestampName();
    time_t after = time(nullptr);
    ASSERT_TRUE(std::regex_match(first, std::regex("[0-9]{19}"))) << first;
    char expected[16];
    struct tm utc = orvane_test::UtcTime(before);
    strftime(expected, sizeof(expected), "%Y%m%d%H%M%S", &utc);
    // The checks run only when both time() calls fall in the same second, since the name can
    // change across a second boundary. Only the first 14 of the 19 digits are compared with the
    // UTC date and time.
    if (before == after) {
        EXPECT_EQ(first.substr(0, 14), expected);
        EXPECT_EQ(first, second);  // reseeded from the same second
    }
}

TEST(FileUtilTest, CreateFolderIfMissingMakesOneLevelOnly) {
    TempDir dir;
    FileUtil lib1;
    lib1.CreateFolderIfMissing(dir / "a");
    EXPECT_TRUE(orvane_test::Exists(dir / "a"));
    // Only the last level is created: "x" is missing, so "x/y" is not made and neither is "x".
    lib1.CreateFolderIfMissing(dir / "x/y");
    EXPECT_FALSE(orvane_test::Exists(dir / "x"));
    WriteBytes(dir / "file", "f");
    lib1.CreateFolderIfMissing(dir / "file");  // an entry of that name exists: nothing happens
    EXPECT_EQ(ReadBytes(dir / "file"), "f");
}

// The cases show that * and ? match names as in a Windows directory search, that [d] is taken
// literally, and that an empty path counts as missing.
TEST(FileOpsTest, ExistsAndSizeFollowTheDirectorySearch) {
    TempDir dir;
    WriteBytes(dir / "empty.txt", "");
    WriteBytes(dir / "data.bin", std::string(1500, 'd'));
    FileOps ops;
    struct Case {
        std::string path;
        int exists;
        int64_t size;
    } cases[] = {
        {dir.path(), 0, -2},  // a folder is an entry too
        {dir / "empty.txt", 0, 0}, {dir / "data.bin", 0, 1500},
        {dir / "missing", -1, -1}, {dir / "*.bin", 0, 1500},  // wildcards as in the Windows search
        {dir / "da?a.*", 0, 1500}, {dir / "[d]ata.bin", -1, -1},  // no character classes
        {dir / "*.xml", -1, -1},   {"", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ops.FileExists(c.path), c.exists) << c.path;
        // A size of -2 marks a case whose size is not checked, used for the folder.
        if (c.size != -2) {
            EXPECT_EQ(ops.FileSize(c.path), c.size) << c.path;
        }
    }
}

TEST(FileOpsTest, CopyFileBlocksCopiesEveryByteWithItsCodes) {
    TempDir dir;
    FileOps ops;
    for (size_t size : {size_t{0}, size_t{1}, size_t{1024}, size_t{1025}, size_t{3 << 20}}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            // The pattern varies with position and includes zero bytes, so a copy that dropped or
            // reordered bytes, or stopped at a NUL, would differ. Sizes 1024 and 1025 sit at and
            // just past one 1024-byte block.
            bytes[i] = static_cast<char>((i * 131) ^ (i >> 7));
        }
        WriteBytes(dir / "src", bytes);
        EXPECT_EQ(ops.CopyFileBlocks(dir / "src", dir / "dst", 1024, 1), 0) << size;
        EXPECT_EQ(ReadBytes(dir / "dst"), bytes) << size;
    }
    // A longer target is truncated, not overlaid.
    WriteBytes(dir / "src", "short");
    WriteBytes(dir / "dst", std::string(5000, 'x'));
    EXPECT_EQ(ops.CopyFileBlocks(dir / "src", dir / "dst", 1024, 1), 0);
    EXPECT_EQ(ReadBytes(dir / "dst"), "short");

    // Failure codes: -3 for a missing source, with no target created; -2 when the target's folder
    // is missing; -1 when the source is a folder.
    EXPECT_EQ(ops.CopyFileBlocks(dir / "missing", dir / "never", 1024, 1), -3);
    EXPECT_FALSE(orvane_test::Exists(dir / "never"));
    EXPECT_EQ(ops.CopyFileBlocks(dir / "src", dir / "nofolder/dst", 1024, 1), -2);
    // A folder is an entry but cannot be read as a file.
    EXPECT_EQ(ops.CopyFileBlocks(dir.path(), dir / "fromfolder", 1024, 1), -1);
}

}  // namespace

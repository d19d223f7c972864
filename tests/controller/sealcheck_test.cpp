// The check of a sealed log, on logs sealed by the component itself and then
// altered the ways an event log gets altered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileaudit.h"
#include "orvane_sealcheck.h"
#include "testsupport.h"

namespace {

using orvane_test::ReadBytes;
using orvane_test::WriteBytes;

// Collects everything one call to OrvaneVerifySealedLog reports: its return code, the summary it
// fills in, and a copy of each block handed to the callback, in the order the blocks are reported.
struct Checked {
    int result = 0;
    OrvaneSealSummary summary = {};
    std::vector<OrvaneSealBlock> blocks;
};

// The lambda captures nothing, so it converts to a plain function pointer; the Checked passed as
// context lets it cast back and append each block, while the summary is filled through the last
// argument.
Checked Check(const std::string& path) {
    Checked checked;
    checked.result = OrvaneVerifySealedLog(
        path.c_str(),
        [](const OrvaneSealBlock* block, void* context) {
            static_cast<Checked*>(context)->blocks.push_back(*block);
        },
        &checked, &checked.summary);
    return checked;
}

// Builds `count` lines numbered from `first`, each with a clock time taken from its number: hour
// 10 + i/3600, minute (i/60)%60, second i%60. For example, i = 7 gives "10:00:07" and i = 3661
// gives "11:01:01".
std::string Records(const std::string& day, int first, int count, const char* lineEnd = "\r\n") {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        // "HH:MM:SS" needs nine bytes with its terminator, so sixteen leaves room.
        char time[16];
        std::snprintf(time, sizeof(time), "%02d:%02d:%02d", 10 + i / 3600, (i / 60) % 60, i % 60);
        text += day + " " + time + " INFO  [wssend.cpp:42] registro " + std::to_string(i) + lineEnd;
    }
    return text;
}

class SealCheckTest : public ::testing::Test {
  protected:
    // Seals `running` onto the sealed log as a finalisation does.
    void Seal(const std::string& running) {
        // An ASSERT inside a void helper returns only from Seal, not from the test. A failed seal
        // therefore shows up later as a wrong block count.
        WriteBytes(dir / "running.log", running);
        orvane::String digest;
        ASSERT_EQ(orvane::FileAudit().SealInto(dir / "running.log", visor, digest), 0);
    }
    // Three blocks of three records each, on consecutive days.
    void ThreeBlocks() {
        // Record numbers carry on across the blocks: block two holds records 3 to 5 and block
        // three holds 6 to 8. Each block thus has its own times and can still be told apart after
        // a swap.
        Seal(Records("2026-01-01", 0, 3));
        Seal(Records("2026-01-02", 3, 3));
        Seal(Records("2026-01-03", 6, 3));
    }
    // Rewrites the sealed log with the first occurrence of `from` replaced. If `from` is absent,
    // the ASSERT fails the test and leaves the file as it was.
    void Replace(const std::string& from, const std::string& to) {
        std::string bytes = ReadBytes(visor);
        size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        WriteBytes(visor, bytes.replace(at, from.size(), to));
    }

    // `dir` is declared before `visor`, and members are initialised in declaration order, so `dir`
    // exists when `visor` is built from it.
    orvane_test::TempDir dir;
    std::string visor = dir / "visor_sucesos.log";
};

TEST_F(SealCheckTest, CleanLogVerifiesBlockByBlock) {
    ThreeBlocks();
    Checked c = Check(visor);
    EXPECT_EQ(c.result, ORVANE_SEAL_VERIFIED);
    ASSERT_EQ(c.blocks.size(), 3u);
    EXPECT_EQ(c.summary.blocks, 3);
    EXPECT_EQ(c.summary.broken, 0);
    EXPECT_EQ(c.summary.tailBytes, 0);
    // Each block: three records, the empty line that closes them, its signature.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(c.blocks[i].verified) << i;
        EXPECT_EQ(c.blocks[i].firstLine, static_cast<int64_t>(1 + 5 * i));
        EXPECT_EQ(c.blocks[i].lastLine, static_cast<int64_t>(4 + 5 * i));
        EXPECT_STREQ(c.blocks[i].signature, c.blocks[i].digest);
        EXPECT_FALSE(c.blocks[i].outOfOrder);
    }
    EXPECT_STREQ(c.blocks[1].firstTime, "2026-01-02 10:00:03");
    EXPECT_STREQ(c.blocks[1].lastTime, "2026-01-02 10:00:05");
    // A block's `bytes` counts only its records. The next block starts after that, plus the
    // closing empty line's 2 bytes, plus the 55-byte signature line ("------=", 44 digest
    // characters, "--\r\n").
    EXPECT_EQ(c.blocks[1].offset, c.blocks[0].offset + c.blocks[0].bytes + 2 + 55);
}

TEST_F(SealCheckTest, AlterationsAreFoundAndPlaced) {
    struct Case {
        const char* label;
        const char* from;
        const char* to;
        size_t brokenBlock;
    } cases[] = {
        {"one changed byte", "registro 4", "registro 5", 1},
        {"a deleted record", "2026-01-03 10:00:07 INFO  [wssend.cpp:42] registro 7\r\n", "", 2},
        {"an altered signature line", "------=", "------=0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removing the sealed log lets every case start again from three fresh, unaltered blocks.
        std::remove(visor.c_str());
        ThreeBlocks();
        // The first signature line without its CR LF: seven dashes and '=', the 44-character
        // digest, then "--", 53 characters in all.
        std::string signature = ReadBytes(visor).substr(ReadBytes(visor).find("------="), 53);
        // The signature case is recognised by its `to` value. Its `from` and `to` are never
        // substituted as text.
        if (std::string(c.to) == "------=0") {
            // One hexadecimal digit of the first signature changed.
            std::string altered = signature;
            // Index 7 is the first digest character after "------=". Flipping it between '0' and
            // '1' always yields a different character.
            altered[7] = altered[7] == '0' ? '1' : '0';
            Replace(signature, altered);
        } else {
            Replace(c.from, c.to);
        }
        Checked checked = Check(visor);
        EXPECT_EQ(checked.result, ORVANE_SEAL_BROKEN);
        ASSERT_EQ(checked.blocks.size(), 3u);
        EXPECT_EQ(checked.summary.broken, 1);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(checked.blocks[i].verified, i != c.brokenBlock) << i;
        }
    }
}

TEST_F(SealCheckTest, SwappedBlocksVerifyOneByOneButShowTheirOrder) {
    ThreeBlocks();
    std::string bytes = ReadBytes(visor);
    // Each "--\r\n" ends a signature line, so firstEnd and secondEnd are the ends of the first and
    // second blocks.
    size_t firstEnd = bytes.find("--\r\n") + 4;
    size_t secondEnd = bytes.find("--\r\n", firstEnd) + 4;
    // The result holds the day-two block, then the day-one block, then the day-three block.
    WriteBytes(visor, bytes.substr(firstEnd, secondEnd - firstEnd) + bytes.substr(0, firstEnd) +
                          bytes.substr(secondEnd));
    Checked c = Check(visor);
    EXPECT_EQ(c.result, ORVANE_SEAL_VERIFIED);  // a digest cannot see the order
    ASSERT_EQ(c.blocks.size(), 3u);
    EXPECT_FALSE(c.blocks[0].outOfOrder);
    // Only the day-one block is flagged, because it now follows a day-two block. The day-three
    // block after it is in order.
    EXPECT_TRUE(c.blocks[1].outOfOrder);
    EXPECT_FALSE(c.blocks[2].outOfOrder);
}

TEST_F(SealCheckTest, TailsAndShapesOfBlocks) {
    struct Case {
        const char* label;
        std::vector<std::string> running;  // sealed in turn
        std::string after;                 // bytes appended to the sealed log
        int result;
        int64_t blocks;
        int64_t tailLines;
    } cases[] = {
        {"an unsealed tail",
         {Records("2026-01-01", 0, 2)},
         Records("2026-01-02", 2, 3),
         ORVANE_SEAL_UNSEALED,
         1,
         3},
        {"a tail cut in a line",
         {Records("2026-01-01", 0, 2)},
         "2026-01-02 10:0",
         ORVANE_SEAL_UNSEALED,
         1,
         1},
        {"a block without a final line end",
         {"2026-01-01 10:00:00 INFO  sin fin de linea", Records("2026-01-02", 1, 1)},
         "",
         ORVANE_SEAL_VERIFIED,
         2,
         0},
        {"a running log with LF line ends",
         {Records("2026-01-01", 0, 4, "\n")},
         "",
         ORVANE_SEAL_VERIFIED,
         1,
         0},
        {"an empty running log", {""}, "", ORVANE_SEAL_VERIFIED, 1, 0},
        {"an empty file", {}, "", ORVANE_SEAL_VERIFIED, 0, 0},
        {"not a sealed log", {}, "just some text\r\nand more\r\n", ORVANE_SEAL_NOT_A_LOG, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The sealed log is truncated between cases because the same temporary folder serves every
        // case.
        WriteBytes(visor, "");
        for (const std::string& running : c.running) {
            Seal(running);
        }
        WriteBytes(visor, ReadBytes(visor) + c.after);
        Checked checked = Check(visor);
        EXPECT_EQ(checked.result, c.result);
        EXPECT_EQ(checked.summary.blocks, c.blocks);
        EXPECT_EQ(checked.summary.broken, 0);
        EXPECT_EQ(checked.summary.tailLines, c.tailLines);
        // The tail is every byte after the last signature line. A partial line counts as one tail
        // line, as the cut-in-a-line case shows.
        EXPECT_EQ(checked.summary.tailBytes, static_cast<int64_t>(c.after.size()));
    }
    // With null callback, context and summary, a path that does not exist still yields a code.
    EXPECT_EQ(OrvaneVerifySealedLog((dir / "missing.log").c_str(), nullptr, nullptr, nullptr),
              ORVANE_SEAL_UNREADABLE);
}

// Lines and signature lines across the edges of the check's 1 MiB reads.
TEST_F(SealCheckTest, ReadEdgesFallAnywhere) {
    // 1 << 20 = 1048576 bytes.
    const size_t kRead = 1 << 20;
    // The signature line starts `before` bytes ahead of the first read's
    // edge (behind it when negative: then the long record itself, or its
    // line end, or the closing line end crosses the edge).
    for (long before : {60L, 56L, 55L, 54L, 30L, 3L, 2L, 1L, 0L, -1L, -2L, -3L, -4L, -5L, -100L}) {
        SCOPED_TRACE("signature line " + std::to_string(before) + " bytes before the edge");
        // An empty log puts the long block at offset 0, so the edge positions computed below hold.
        WriteBytes(visor, "");
        {
            std::string head = "2026-01-01 10:00:00 INFO  ";
            // The record line is kRead - before - 2 bytes long and the empty line adds 2, so the
            // signature starts at kRead - before. With before = 60 and a 26-byte head, fill is
            // 1048576 - 60 - 26 - 4 = 1048486.
            size_t fill = static_cast<size_t>(static_cast<long>(kRead) - before) - head.size() - 4;
            Seal(head + std::string(fill, 'x') + "\r\n");
            Seal(Records("2026-01-02", 0, 2));
            Checked c = Check(visor);
            EXPECT_EQ(c.result, ORVANE_SEAL_VERIFIED);
            ASSERT_EQ(c.blocks.size(), 2u);
            EXPECT_TRUE(c.blocks[0].verified);
            EXPECT_TRUE(c.blocks[1].verified);
            EXPECT_EQ(c.blocks[0].records, 2);  // the record and the closing empty line
            // As in the clean-log test, `bytes` counts the record line with its CR LF but not the
            // closing empty line.
            EXPECT_EQ(c.blocks[0].bytes, static_cast<int64_t>(head.size() + fill + 2));
        }
    }
}

}  // namespace

/*
 * Checks the Sha1 class against known digests on both engines with input fed in many piece sizes,
 * cross-checks the engines on random data, and shows that input after a result, or beyond the
 * 64-bit bit counter, makes Result fail until Reset. FileAudit is then tested against the system's
 * SHA-1 tool: DigestFile's text form, its failure codes and printed messages, and the raw bytes it
 * digests. AppendSigned is tested on what it writes and on its error codes, and the file and
 * current dates on local dates computed by the C library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "fileaudit.h"
#include "platform/platform.h"
#include "sha1.h"
#include "testsupport.h"

namespace orvane {

// Puts the message length near its 64-bit limit, which no test could reach by
// feeding bytes.
class Sha1TestAccess {
  public:
    // Writes the private bit counter directly, so a digest can start as if almost 2^64 bits had
    // already been fed.
    static void SetLengthBits(Sha1& sha, uint64_t bits) { sha.lengthBits_ = bits; }
};

}  // namespace orvane

namespace {

using orvane::DateParts;
using orvane::FileAudit;
using orvane::Sha1;
using orvane_test::Exists;
using orvane_test::ReadBytes;
using orvane_test::TempDir;
using orvane_test::WriteBytes;

// Each vector test runs once per engine listed here.
const Sha1::Engine kEngines[] = {Sha1::Engine::Fastest, Sha1::Engine::Portable};

// Five words of 8 uppercase hex digits with 4 spaces make 44 characters, which fit in 48 with the
// terminator. This is the same layout DigestFile produces.
std::string Hex(const uint32_t words[5]) {
    char text[48];
    std::snprintf(text, sizeof(text), "%08X %08X %08X %08X %08X", words[0], words[1], words[2],
                  words[3], words[4]);
    return text;
}

// Feeds `message` in pieces of `piece` bytes (the whole at once for 0).
std::string Digest(Sha1::Engine engine, const std::string& message, size_t piece = 0) {
    // Piece 0 becomes the whole message. An empty message calls Input not at all, and a short last
    // piece is fed as is: 10 bytes in pieces of 7 go in as 7 then 3.
    Sha1 sha(engine);
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    if (piece == 0) {
        piece = message.size();
    }
    for (size_t at = 0; at < message.size(); at += piece) {
        sha.Input(bytes + at, std::min(piece, message.size() - at));
    }
    uint32_t words[5];
    if (!sha.Result(words)) {
        // A text that can never equal a digest keeps a failed Result visible in the expectation's
        // message.
        return "corrupted";
    }
    return Hex(words);
}

// The same seed always gives the same bytes; each byte is the low 8 bits of one generator output.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

TEST(Sha1Test, StandardVectorsOnBothEnginesInAnyPieces) {
    struct Case {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "DA39A3EE 5E6B4B0D 3255BFEF 95601890 AFD80709"},
        {"abc", "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E44 1C3BD26E BAAE4AA1 F95129E5 E54670F1"},
        {std::string(1000000, 'a'), "34AA973C D4C4DAA4 F61EEB2B DBAD2731 6534016F"},
    };
    for (const Case& c : cases) {
        for (Sha1::Engine engine : kEngines) {
            // Pieces of 1, 7, 64 and 1000 bytes split the 64-byte blocks at different points, and
            // 0 feeds everything at once.
            for (size_t piece : {size_t{0}, size_t{1}, size_t{7}, size_t{64}, size_t{1000}}) {
                EXPECT_EQ(Digest(engine, c.message, piece), c.digest)
                    << c.message.size() << " bytes in pieces of " << piece << ", engine "
                    << static_cast<int>(engine);
            }
        }
    }
}

TEST(Sha1Test, CpuAndPortableEnginesAgree) {
    if (!Sha1::CpuHasShaInstructions()) {
        GTEST_SKIP() << "this CPU has no SHA instructions";
    }
    // Sizes 0 to 320 cover five 64-byte blocks and every padding case between them. One engine is
    // fed 13 bytes at a time and the other all at once.
    for (size_t size = 0; size <= 320; ++size) {
        std::string message = RandomBytes(size, static_cast<unsigned>(size));
        ASSERT_EQ(Digest(Sha1::Engine::Fastest, message, 13),
                  Digest(Sha1::Engine::Portable, message))
            << size << " bytes";
    }
    std::string large = RandomBytes(1 << 20, 99);
    // A 1 MiB input, with 4093-byte pieces that never line up with a block, checks long runs.
    EXPECT_EQ(Digest(Sha1::Engine::Fastest, large), Digest(Sha1::Engine::Portable, large, 4093));
}

TEST(Sha1Test, MisuseCorruptsUntilReset) {
    const unsigned char byte = 'a';
    uint32_t first[5];
    uint32_t again[5];

    Sha1 sha;
    sha.Input(byte);
    ASSERT_TRUE(sha.Result(first));
    // A zero-length input after the result is not treated as feeding, so the state stays valid.
    sha.Input(nullptr, 0);  // no bytes: nothing fed
    ASSERT_TRUE(sha.Result(again));
    EXPECT_EQ(Hex(again), Hex(first));  // later results repeat the first
    EXPECT_EQ(Hex(first), "86F7E437 FAA5A7FC E15D1DDC B9EAEAEA 377667B8");

    // Feeding a byte after the result marks the state corrupted. Result then fails until Reset
    // starts the digest over.
    sha.Input(byte);  // after the result
    EXPECT_FALSE(sha.Result(again));
    sha.Reset();
    sha.Input(byte);
    ASSERT_TRUE(sha.Result(again));
    EXPECT_EQ(Hex(again), Hex(first));

    // The largest length is 2^64 - 8 bits, the last whole byte below 2^64.
    struct Case {
        // The counter starts here before `bytes` are fed. UINT64_MAX - 15 plus 1 byte reaches
        // UINT64_MAX - 7, still valid, but plus 2 bytes goes past it; UINT64_MAX - 7 plus 1 byte
        // overflows.
        uint64_t lengthBits;
        size_t bytes;
        bool valid;
    } cases[] = {
        {UINT64_MAX - 15, 1, true},
        {UINT64_MAX - 15, 2, false},
        {UINT64_MAX - 7, 1, false},
#if SIZE_MAX > UINT64_MAX / 8
        // A count whose bits overflow the counter by itself (64-bit size_t
        // only): refused before any byte is read.
        {0, SIZE_MAX, false},
#endif
    };
    const unsigned char two[2] = {'a', 'b'};
    for (const Case& c : cases) {
        Sha1 near;
        orvane::Sha1TestAccess::SetLengthBits(near, c.lengthBits);
        near.Input(two, c.bytes);
        EXPECT_EQ(near.Result(again), c.valid) << c.lengthBits << " + " << c.bytes;
    }
}

// Inserts a space before every eighth digit after the first, turning 40 hex digits into the
// five-group, 44-character form DigestFile gives.
std::string Sha1sum(const std::string& path) {
    std::string hex = orvane_test::SystemSha1(path);
    std::string text;
    for (size_t i = 0; i < hex.size(); ++i) {
        if (i > 0 && i % 8 == 0) {
            text.push_back(' ');
        }
        text.push_back(hex[i]);
    }
    return text;
}

TEST(FileAuditTest, DigestFileMatchesSha1sum) {
    TempDir dir;
    FileAudit proc;
    // The sizes sit on either side of the padding edges (55/56, 63/64/65, 119/120). The last size,
    // (3 << 20) + 17 = 3145745 bytes, is large and not a multiple of 64.
    for (size_t size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, (3 << 20) + 17}) {
        const std::string path = dir / ("f" + std::to_string(size));
        WriteBytes(path, RandomBytes(size, static_cast<unsigned>(size) + 7));
        orvane::String digest;
        ASSERT_EQ(proc.DigestFile(path, digest), 0) << size;
        EXPECT_EQ(std::string(digest), Sha1sum(path)) << size << " bytes";
        EXPECT_EQ(digest.size(), 44u);
    }
}

// Bytes are digested as stored, so the same lines with CR LF or LF ends give different digests.
TEST(FileAuditTest, DigestCoversRawLineEnds) {
    TempDir dir;
    WriteBytes(dir / "crlf", "a\r\nb\r\n");
    WriteBytes(dir / "lf", "a\nb\n");
    FileAudit proc;
    orvane::String crlf;
    orvane::String lf;
    ASSERT_EQ(proc.DigestFile(dir / "crlf", crlf), 0);
    ASSERT_EQ(proc.DigestFile(dir / "lf", lf), 0);
    EXPECT_NE(crlf, lf);
    EXPECT_EQ(std::string(crlf), Sha1sum(dir / "crlf"));
}

TEST(FileAuditTest, DigestFileFailureCodes) {
    TempDir dir;
    WriteBytes(dir / "a.log", "x");
    ASSERT_TRUE(orvane::platform::CreateFolder(dir / "folder"));
    struct Case {
        std::string path;
        int code;
        const char* printed;
    } cases[] = {
        {dir / "missing", -1, ""},
        {dir / "folder", -2, "sha: unable to open file "},
        // The name exists for the directory search but is no file to open.
        {dir / "*.log", -2, "sha: unable to open file "},
#ifdef __linux__
        // Opens, then fails to read at offset 0.
        {"/proc/self/mem", -3, "sha: could not compute message digest for "},
#endif
    };
    FileAudit proc;
    for (const Case& c : cases) {
        // Starting from a known text shows that a failure leaves the output untouched.
        orvane::String digest = "unchanged";
        testing::internal::CaptureStdout();
        EXPECT_EQ(proc.DigestFile(c.path, digest), c.code) << c.path;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, *c.printed ? c.printed + c.path + "\n" : "") << c.path;
        EXPECT_EQ(digest, "unchanged") << c.path;
    }
}

// The "abc" digest from above serves only as a well-formed 44-character digest text.
const std::string kDigest = "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D";
const std::string kSignature = "------=" + kDigest + "--\r\n";

TEST(FileAuditTest, AppendSignedCopiesLinesInTextModeThenSigns) {
    // The 53 characters of a signature line plus its CR LF.
    ASSERT_EQ(kSignature.size(), 53u + 2u);
    struct Case {
        const char* name;
        const char* target;  // nullptr: no target yet
        std::string source;
        std::string expected;
    } cases[] = {
        {"ends with a line end", "", "a\r\nb\r\n", "a\r\nb\r\n\r\n" + kSignature},
        {"no final line end", "", "a\r\nb", "a\r\nb\r\n" + kSignature},
        {"target created", nullptr, "a\r\n", "a\r\n\r\n" + kSignature},
        {"earlier content kept", "old\r\n", "a", "old\r\na\r\n" + kSignature},
        {"LF becomes CR LF", "", "a\nb", "a\r\nb\r\n" + kSignature},
        {"0x1A and lone CR copied", "", "x\x1Ay\rz\r\n\x1A", "x\x1Ay\rz\r\n\x1A\r\n" + kSignature},
        {"empty source", "", "", "\r\n" + kSignature},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteBytes(dir / "pre.log", c.source);
        if (c.target != nullptr) {
            WriteBytes(dir / "sucesos.log", c.target);
        }
        EXPECT_EQ(FileAudit().AppendSigned(dir / "pre.log", dir / "sucesos.log", kDigest), 0)
            << c.name;
        EXPECT_EQ(ReadBytes(dir / "sucesos.log"), c.expected) << c.name;
        EXPECT_EQ(ReadBytes(dir / "pre.log"), c.source) << c.name;
    }
}

TEST(FileAuditTest, AppendSignedReportsWhatCouldNotBeSealed) {
    TempDir dir;
    WriteBytes(dir / "pre.log", "a\r\n");
    ASSERT_TRUE(orvane::platform::CreateFolder(dir / "folder"));
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        int code;
    } cases[] = {
        {"missing source", dir / "none.log", dir / "out.log", -2},
        {"source is a folder", dir / "folder", dir / "out.log", -1},
        {"target in a missing folder", dir / "pre.log", dir / "none/out.log", -3},
        {"target is a folder", dir / "pre.log", dir / "folder", -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileAudit().AppendSigned(c.source, c.target, kDigest), c.code) << c.name;
    }
    EXPECT_FALSE(Exists(dir / "none/out.log"));
    EXPECT_EQ(ReadBytes(dir / "out.log"), "");  // nothing unsigned was appended
    EXPECT_EQ(ReadBytes(dir / "pre.log"), "a\r\n");
}

#ifdef __linux__
TEST(FileAuditTest, AppendSignedReportsAFullDisk) {
    if (!Exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    TempDir dir;
    WriteBytes(dir / "pre.log", "a\r\n");
    // Every write to /dev/full fails for lack of space, which is reported with the same -3 as a
    // target that cannot be opened.
    EXPECT_EQ(FileAudit().AppendSigned(dir / "pre.log", "/dev/full", kDigest), -3);
}
#endif

// Builds the expected date with the C library: tm_year counts from 1900, tm_mon from 0, and the
// month name comes from strftime's "%b".
DateParts LocalDate(time_t when) {
    struct tm local = orvane_test::LocalTime(when);
    DateParts date = {};
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    strftime(date.monthName, sizeof(date.monthName), "%b", &local);
    date.day = local.tm_mday;
    return date;
}

// Joins the four fields with dashes, for example "2012-8-Aug-9", so one comparison checks them
// all.
std::string Text(const DateParts& date) {
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
           std::string(date.monthName) + "-" + std::to_string(date.day);
}

TEST(FileAuditTest, FileDateIsTheLocalDateOfTheLastWrite) {
    TempDir dir;
    const std::string path = dir / "RECV.log";
    WriteBytes(path, "x");
    struct Case {
        int year, month, day;
        const char* monthName;
    } cases[] = {
        {2012, 8, 9, "Aug"},  {2012, 9, 1, "Sep"},  {2024, 1, 31, "Jan"},  {2024, 2, 29, "Feb"},
        {2023, 3, 15, "Mar"}, {2023, 4, 10, "Apr"}, {2023, 5, 5, "May"},   {2023, 6, 30, "Jun"},
        {1999, 7, 4, "Jul"},  {2030, 10, 2, "Oct"}, {2030, 11, 22, "Nov"}, {2030, 12, 31, "Dec"},
    };
    FileAudit proc;
    for (const Case& c : cases) {
        struct tm local = {};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        // Noon keeps an hour's shift from moving the date, and tm_isdst = -1 leaves daylight time
        // for mktime to decide.
        local.tm_hour = 12;
        local.tm_isdst = -1;
        ASSERT_TRUE(orvane::platform::SetLastWriteTime(path, mktime(&local)));
        DateParts date = {};
        proc.GetFileDate(path, date);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_STREQ(date.monthName, c.monthName);
        EXPECT_EQ(date.day, c.day);
    }

    // A file last written a day ago carries yesterday's date.
    orvane_test::AgeFile(path, 24 * 3600);
    orvane::platform::EntryInfo info;
    ASSERT_TRUE(orvane::platform::FindEntry(path, &info));
    DateParts date = {};
    proc.GetFileDate(path, date);
    // The expected value comes from the file's recorded write time itself, not from today's date.
    EXPECT_EQ(Text(date), Text(LocalDate(static_cast<time_t>(info.lastWriteTime))));
    EXPECT_NE(Text(date), Text(LocalDate(time(nullptr))));

    // A file that cannot be found must leave every field as it was.
    DateParts untouched = {1, 2, "Xyz", 3};
    proc.GetFileDate(dir / "missing.log", untouched);
    EXPECT_EQ(Text(untouched), "1-2-Xyz-3");
}

TEST(FileAuditTest, CurrentDateIsTodaysLocalDate) {
    // Taking the time before and after the call brackets it, so a call that straddles midnight
    // still matches one of the two.
    const time_t before = time(nullptr);
    DateParts date = {};
    FileAudit().GetCurrentDate(date);
    const time_t after = time(nullptr);
    // Around midnight either side of the call may be right.
    const std::string got = Text(date);
    EXPECT_TRUE(got == Text(LocalDate(before)) || got == Text(LocalDate(after))) << got;
}

}  // namespace

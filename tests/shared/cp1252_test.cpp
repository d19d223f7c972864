// The Windows-1252 conversions: record fields and settings in Windows-1252,
// SOAP messages and terminals in UTF-8, automation strings in UTF-16.
#include "cp1252.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Short local names for the two directions of the conversion.
std::string AnsiToUtf8(const std::string& text) {
    return orvane::shared::Cp1252ToUtf8(text);
}
std::string Utf8ToAnsi(const std::string& text) {
    return orvane::shared::Utf8ToCp1252(text);
}

TEST(TextCodec, EveryWindows1252ByteSurvivesUtf8) {
    std::string every;
    // All 256 byte values, NUL and control bytes included, so every byte needs some UTF-8 form,
    // even those Windows-1252 leaves undefined.
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(every)), every);
    // The euro sign, and a byte Windows-1252 leaves undefined.
    EXPECT_EQ(AnsiToUtf8("\x80\x81"), "\xE2\x82\xAC\xC2\x81");
}

struct Malformed {
    const char* label;
    std::string utf8;
    std::string ansi;
};

// Prints only the label, so a failing case shows its name and not its raw bytes.
void PrintTo(const Malformed& m, std::ostream* out) {
    *out << m.label;
}

class TextCodecMalformed : public ::testing::TestWithParam<Malformed> {};

// The number of question marks depends on the case: an unmappable character, a surrogate or a code
// point beyond the range gives one, while each byte of an overlong form gives its own, so the
// two-byte overlong NUL becomes two.
TEST_P(TextCodecMalformed, BecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToAnsi(GetParam().utf8), GetParam().ansi);
    // Only the first case is well-formed: a character that merely lacks a byte.
    EXPECT_EQ(orvane::shared::IsWellFormedUtf8(GetParam().utf8),
              std::string(GetParam().label) == "NoWindows1252Byte");
}

// Each case's label becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Utf8ToAnsi, TextCodecMalformed,
    ::testing::Values(Malformed{"NoWindows1252Byte",
                                "a\xE4\xB8\xAD"
                                "b",
                                "a?b"},
                      Malformed{"CutShort", "\xC3", "?"},
                      Malformed{"LeadWithoutContinuation",
                                "\xC3"
                                "A",
                                "?A"},
                      Malformed{"StrayContinuation",
                                "\x80"
                                "A",
                                "?A"},
                      Malformed{"Surrogate", "\xED\xA0\x80", "?"},
                      Malformed{"BeyondUnicode", "\xF4\x90\x80\x80", "?"},
                      // Overlong forms would smuggle in bytes the sender never wrote.
                      Malformed{"OverlongLetter", std::string("\xC1\x8F"), "??"},
                      Malformed{"OverlongNul", std::string("\xC0\x80", 2), "??"},
                      Malformed{"OverlongThreeBytes", "\xE0\x81\xBC", "???"},
                      Malformed{"OverlongFourBytes", "\xF0\x80\x80\xAF", "????"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return info.param.label; });

// The strict form returns false and leaves out as it was when any character has no Windows-1252
// byte or the input is malformed. In the last call a two-byte and a three-byte character each
// become one byte and a literal '?' passes through, so a '?' in the result does not by itself mean
// a replacement.
TEST(TextCodec, StrictFormRefusesWhatTheLenientFormReplaces) {
    std::string out = "untouched";
    EXPECT_FALSE(orvane::shared::Utf8ToCp1252Strict("a\xE4\xB8\xAD", &out));  // no byte for it
    EXPECT_FALSE(orvane::shared::Utf8ToCp1252Strict(std::string("\xC0\x80", 2), &out));
    EXPECT_EQ(out, "untouched");
    ASSERT_TRUE(orvane::shared::Utf8ToCp1252Strict("a\xC3\xB1\xE2\x82\xAC?", &out));
    EXPECT_EQ(out, "a\xF1\x80?");
}

// The same byte-for-byte round trip through UTF-16; a character outside Windows-1252 comes back as
// one '?'.
TEST(TextCodec, Utf16RoundTripOfEveryByte) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    EXPECT_EQ(orvane::shared::Utf16ToCp1252(orvane::shared::Cp1252ToUtf16(every)), every);
    EXPECT_EQ(orvane::shared::Utf16ToCp1252(u"\u4E2D"), "?");
}

}  // namespace

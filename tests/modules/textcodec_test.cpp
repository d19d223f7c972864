// The text conversions of orvane_ws_receptor: record fields in Windows-1252,
// SOAP messages in UTF-8. Compiled in from the module's source, as the module
// exports only its entry points.
#include "textcodec.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using wsreceptor::AnsiToUtf8;
using wsreceptor::Utf8ToAnsi;

TEST(TextCodec, EveryWindows1252ByteSurvivesUtf8) {
    std::string every;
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

void PrintTo(const Malformed& m, std::ostream* out) {
    *out << m.label;
}

class TextCodecMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(TextCodecMalformed, BecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToAnsi(GetParam().utf8), GetParam().ansi);
}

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

}  // namespace

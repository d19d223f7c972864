// The one base64 of the system: both forms round-trip every length, and the
// decoder takes exactly one text for each byte sequence.
#include "base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvane::shared::Base64Decode;
using orvane::shared::Base64Encode;
using orvane::shared::Base64Form;

// With one, two and three bytes, the XML form shows its padding: one byte gives two characters and
// two pads, two give three and one pad, three give four and none. The URL form drops the pads, so
// the same two bytes give four characters in one form and three in the other.
TEST(Base64, KnownTextsOfBothForms) {
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("\xFB\xFF", Base64Form::kXml), "+/8=");
    EXPECT_EQ(Base64Encode("\xFB\xFF", Base64Form::kUrl), "-_8");
    EXPECT_EQ(Base64Encode("", Base64Form::kUrl), "");
}

TEST(Base64, EveryLengthRoundTripsAndPiecesEncodeAsAWhole) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        // 37 is odd, so the first 256 values of i give 256 different bytes once the char cast
        // wraps them, and the 300 lengths cover every remainder modulo three.
        bytes.push_back(static_cast<char>(i * 37 + 11));
        for (Base64Form form : {Base64Form::kXml, Base64Form::kUrl}) {
            std::string text = Base64Encode(bytes, form);
            // Base64Length must predict the exact size of the text, pads included in the XML form.
            EXPECT_EQ(text.size(), orvane::shared::Base64Length(bytes.size(), form));
            std::string back;
            ASSERT_TRUE(Base64Decode(text, form, &back)) << text;
            EXPECT_EQ(back, bytes);
            size_t size = text.size();
            // The in-place decoder writes over the text's own buffer and shrinks size to the
            // decoded length; only the first size characters are checked.
            ASSERT_TRUE(orvane::shared::Base64DecodeInPlace(&text[0], &size, form)) << text;
            EXPECT_EQ(text.substr(0, size), bytes);
        }
    }
    // A stream encoded in pieces of whole groups gives the same text.
    std::string pieces;
    // Pieces of 99 bytes are 33 whole groups of three, so no group straddles two appends; 300
    // bytes give pieces of 99, 99, 99 and 3.
    for (size_t at = 0; at < bytes.size(); at += 99) {
        std::string piece = bytes.substr(at, 99);
        orvane::shared::Base64Append(piece.data(), piece.size(), Base64Form::kXml, &pieces);
    }
    EXPECT_EQ(pieces, Base64Encode(bytes));
}

TEST(Base64, XmlFormSkipsWhiteSpaceAnywhere) {
    std::string out;
    // Whitespace before, inside and after the groups is dropped, leaving eight characters: two
    // groups, the last with one pad, which gives five bytes.
    ASSERT_TRUE(Base64Decode(" Zm9v\r\nYm\tE= \n", Base64Form::kXml, &out));
    EXPECT_EQ(out, "fooba");
    std::string folded = "Zm9vYmFy\r\nZm9vYmFy\r\nZm9v";
    size_t size = folded.size();
    ASSERT_TRUE(orvane::shared::Base64DecodeInPlace(&folded[0], &size, Base64Form::kXml));
    EXPECT_EQ(folded.substr(0, size), "foobarfoobarfoo");
}

struct Refused {
    const char* label;
    Base64Form form;
    std::string text;
};

class Base64Refused : public ::testing::TestWithParam<Refused> {};

// A refused text must leave the output empty rather than keep its earlier contents or a partial
// decode; the in-place call is checked only for its false result.
TEST_P(Base64Refused, LeavesNothing) {
    std::string out = "left over";
    EXPECT_FALSE(Base64Decode(GetParam().text, GetParam().form, &out));
    EXPECT_TRUE(out.empty());
    std::string text = GetParam().text;
    size_t size = text.size();
    EXPECT_FALSE(orvane::shared::Base64DecodeInPlace(&text[0], &size, GetParam().form));
}

// Each case's label becomes its test name through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Decode, Base64Refused,
    ::testing::Values(Refused{"OneCharacterOver", Base64Form::kXml, "Zm9vY"},
                      Refused{"MissingPadding", Base64Form::kXml, "Zg"},
                      Refused{"PaddingInside", Base64Form::kXml, "Zg==Zm9v"},
                      Refused{"ThreePads", Base64Form::kXml, "Z==="},
                      Refused{"UnusedBitsSet", Base64Form::kXml, "Zh=="},
                      Refused{"OtherAlphabet", Base64Form::kXml, "-_8="},
                      Refused{"NulByte", Base64Form::kXml, std::string("Zm9v\0", 5)},
                      Refused{"UrlPadded", Base64Form::kUrl, "Zg=="},
                      Refused{"UrlSpace", Base64Form::kUrl, "Zm9v Zg"},
                      Refused{"UrlOtherAlphabet", Base64Form::kUrl, "+/8"},
                      Refused{"UrlUnusedBitsSet", Base64Form::kUrl, "-_9"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.label; });

}  // namespace

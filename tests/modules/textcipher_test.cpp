// DoEncryptStr and DoDecryptStr of libqemo_common, loaded by name through the
// gateway, and held to FORMAT.md by a second reading of the format here.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "formatcrypto.h"
#include "orvane_api.h"
#include "testsupport.h"
#include "wsrecords.h"
#include "wsroutine.h"

namespace {

// The only key the controller ever uses.
const char kKey[] = "3c71a9e05b2d48f6c1e7093ab45d62f8";

// The known answers of FORMAT.md, computed with another AES-GCM implementation.
const char kVectorEmpty[] = "AAECAwQFBgcICQoLBfgCN-y5BFDeaYzHCZjd9Q";
// Opens to the text checked in KnownAnswersOfTheFormatDocument, and SealForTest rebuilds it from
// the nonce 0 to 11. kVectorEmpty, at 38 characters, is the shortest message the format allows: 28
// bytes of nonce and tag.
const char kVectorPassword[] = "AAUPXsYULnkTHGmPUOvVrFgB9UZky9TS-eYOFZzq5Mw8tHyXo8YaN_7B8Xw";

// Allows only the base64url alphabet, so a cipher text may hold no '+', '/', '=' or line break.
const std::regex kPrintable("[A-Za-z0-9_-]+");

// Texts of every length with every byte but NUL, Windows-1252 letters such as
// "\xD1" and "\x80" (the euro sign) included.
std::string TextOfLength(size_t length) {
    // The text is built byte by byte, so every length from 0 upward gets its own content.
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // Each byte is 1 plus a value below 255, so bytes run from 1 to 255 and NUL never occurs.
        // Adding length makes texts of different lengths differ. For length 3 the bytes are 4, 11
        // and 18.
        text += static_cast<char>(1 + (i * 7 + length) % 255);
    }
    return text;
}

class TextCipherTest : public ::testing::Test {
  protected:
    // The gateway looks for modules in the build's library folder. TearDown sets the folder back
    // to null after each test.
    void SetUp() override { OrvaneSetModuleFolder(ORVANE_LIB_DIR); }
    void TearDown() override { OrvaneSetModuleFolder(nullptr); }

    std::string Encrypt(const char* text, const char* key = kKey) {
        bool bound = false;
        // bound reports whether the gateway found the entry point. Without this check, an empty
        // result could mean a missing library rather than a refusal.
        std::string out = gateway.CallEncryptStr(text, key, &bound);
        EXPECT_TRUE(bound) << "qemo_common not found in " << ORVANE_LIB_DIR;
        return out;
    }
    std::string Decrypt(const char* text, const char* key = kKey) {
        return gateway.CallDecryptStr(text, key);
    }
    // These overloads pass c_str(), so a text is cut at its first NUL. TextOfLength never produces
    // one.
    std::string Encrypt(const std::string& text) { return Encrypt(text.c_str()); }
    std::string Decrypt(const std::string& text) { return Decrypt(text.c_str()); }

    orvane::WsRoutine gateway;
};

// --- The format, read a second time from FORMAT.md -------------------------

std::string ToBase64Url(const std::vector<uint8_t>& bytes) {
    // formatcrypto gives standard base64. It is turned into base64url by dropping the padding,
    // then mapping '+' to '-' and '/' to '_'.
    std::string text = formatcrypto::Base64(bytes);
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text;
}

std::vector<uint8_t> FromBase64Url(std::string text) {
    for (char& c : text) {
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    // Restores the padding that ToBase64Url dropped. 38 characters leave 2 over a multiple of 4,
    // so two '=' are added. A length already a multiple of 4 gets none.
    text.append((4 - text.size() % 4) % 4, '=');
    return formatcrypto::Unbase64(text);
}

std::string SealForTest(const std::string& text, const std::vector<uint8_t>& nonce) {
    std::vector<uint8_t> message(nonce);
    // The AES key is the SHA-256 of the key text. Seal's output, the cipher text with its tag,
    // follows the 12-byte nonce.
    std::vector<uint8_t> sealed = formatcrypto::Seal(formatcrypto::Sha256(kKey), nonce, text);
    message.insert(message.end(), sealed.begin(), sealed.end());
    return ToBase64Url(message);
}

bool OpenForTest(const std::string& cipherText, std::string& text) {
    std::vector<uint8_t> message = FromBase64Url(cipherText);
    // 12 bytes of nonce plus 16 of tag. Anything shorter cannot be a message, not even one holding
    // the empty text.
    if (message.size() < 28) {
        return false;
    }
    // The first 12 bytes are the nonce. The rest, cipher text and tag, go to Open, whose result
    // says whether the tag matched.
    std::vector<uint8_t> nonce(message.begin(), message.begin() + 12);
    std::vector<uint8_t> sealed(message.begin() + 12, message.end());
    return formatcrypto::Open(formatcrypto::Sha256(kKey), nonce, sealed, text);
}

// --- Round trips ------------------------------------------------------------

TEST_F(TextCipherTest, EveryLengthUpTo255RoundTrips) {
    for (size_t length = 0; length <= 255; ++length) {
        std::string text = TextOfLength(length);
        std::string cipher = Encrypt(text);
        SCOPED_TRACE("length " + std::to_string(length));
        // Nonce, text and tag, in base64url without padding.
        EXPECT_EQ(cipher.size(), ((12 + length + 16) * 4 + 2) / 3);
        // For a text of n bytes the message is 12 + n + 16 bytes, and unpadded base64 of m bytes
        // is (4m + 2) / 3 characters. Length 0 gives 28 bytes and 38 characters; length 255 gives
        // 283 bytes and 378, both inside these bounds.
        EXPECT_GE(cipher.size(), 24u);
        EXPECT_LE(cipher.size(), 511u);
        EXPECT_TRUE(std::regex_match(cipher, kPrintable)) << cipher;
        EXPECT_EQ(Decrypt(cipher), text);
    }
}

TEST_F(TextCipherTest, Windows1252TextsRoundTrip) {
    std::string upper;
    for (int c = 0x80; c <= 0xff; ++c) {
        upper += static_cast<char>(c);
    }
    for (const std::string& text : {std::string("Contrase\xF1"
                                                "a \x80 \xC1rbol"),
                                    upper}) {
        EXPECT_EQ(Decrypt(Encrypt(text)), text);
    }
}

TEST_F(TextCipherTest, EachEncryptionDrawsAFreshNonce) {
    std::string first = Encrypt("proxy-clave");
    std::string second = Encrypt("proxy-clave");
    EXPECT_NE(first, second);
    // 12 bytes take exactly 12 * 4 / 3 = 16 characters, so two equal texts must already differ
    // within this prefix.
    EXPECT_NE(first.substr(0, 16), second.substr(0, 16));  // the nonce's characters
    EXPECT_EQ(Decrypt(first), "proxy-clave");
    EXPECT_EQ(Decrypt(second), "proxy-clave");
}

TEST_F(TextCipherTest, TextsLongerThan255BytesGiveTheEmptyText) {
    // 255 bytes is the limit. A 256-byte text is refused whole rather than cut, so the result is
    // empty.
    EXPECT_EQ(Encrypt(TextOfLength(256)), "");
    EXPECT_EQ(Encrypt(TextOfLength(4000)), "");
}

// --- The documented format --------------------------------------------------

TEST_F(TextCipherTest, KnownAnswersOfTheFormatDocument) {
    EXPECT_EQ(Decrypt(kVectorEmpty), "");
    EXPECT_EQ(Decrypt(kVectorPassword),
              "Contrase\xF1"
              "a-Proxy");
    // The module draws its own nonce, so the vectors are checked by decrypting. SealForTest, given
    // the vectors' fixed nonce, must rebuild the same characters.
    std::vector<uint8_t> nonce = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(SealForTest("Contrase\xF1"
                          "a-Proxy",
                          nonce),
              kVectorPassword);
}

TEST_F(TextCipherTest, OutputFollowsTheFormatDocument) {
    const std::string text = "usuario:clave\xE9";
    std::string opened;
    // ASSERT, because a failed open leaves opened without meaning for the next check.
    ASSERT_TRUE(OpenForTest(Encrypt(text), opened));
    EXPECT_EQ(opened, text);
    // Sealed here with a chosen nonce that holds the high bytes 255 and 128, then opened by the
    // module, so both directions of the format agree.
    std::vector<uint8_t> nonce = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255, 128};
    EXPECT_EQ(Decrypt(SealForTest(text, nonce)), text);
}

// --- What must give the empty text -----------------------------------------

TEST_F(TextCipherTest, EveryAlteredCharacterIsRejected) {
    const std::string cipher = Encrypt("clave-del-proxy");
    for (size_t i = 0; i < cipher.size(); ++i) {
        std::string tampered = cipher;
        // Puts 'A' in each position, or 'B' where the character already is 'A'. For this 15-byte
        // text the message is 43 bytes and 58 characters. The last character holds 2 data bits and
        // 4 unused bits, so where it was 'A' the change to 'B' touches only unused bits and must
        // still be refused.
        tampered[i] = tampered[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(Decrypt(tampered), "") << "position " << i;
    }
    EXPECT_EQ(Decrypt(cipher.substr(0, cipher.size() - 1)), "");
    EXPECT_EQ(Decrypt(cipher + "A"), "");
    // 38 characters is the length of a message with the empty text. Here it is a cut prefix whose
    // last 16 bytes are not its tag.
    EXPECT_EQ(Decrypt(cipher.substr(0, 38)), "");
}

TEST_F(TextCipherTest, AnotherKeyIsRejected) {
    const std::string cipher = Encrypt("clave-del-proxy");
    EXPECT_EQ(Decrypt(cipher.c_str(), "3c71a9e05b2d48f6c1e7093ab45d62f9"), "");
    EXPECT_EQ(Decrypt(cipher.c_str(), ""), "");
    // Encryption works with any key text. Only the same key opens the result, as the next two
    // lines show.
    std::string foreign = Encrypt("clave-del-proxy", "otra clave");
    EXPECT_EQ(Decrypt(foreign), "");
    EXPECT_EQ(Decrypt(foreign.c_str(), "otra clave"), "clave-del-proxy");
}

TEST_F(TextCipherTest, TextsNotOfOurFormatAreRejected) {
    const char* garbage[] = {
        "",
        "abc",
        "clave-en-texto-claro-de-24-o-mas",  // a clear password the caller takes for cipher text
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",    // decodes, but the tag fails
        "AAECAwQFBgcICQoLBfgCN+y5BFDeaYzHCZjd9Q",    // standard base64 '+'
        "AAECAwQFBgcICQoLBfgCN-y5BFDeaYzHCZjd9Q==",  // padding
        "AAECAwQFBgcICQoLBfgCN-y5BFDeaYzHCZjd9R",    // non-zero unused bits
        "AAECAwQFBgcICQoL\nBfgCN-y5BFDeaYzHCZjd9Q",  // line break
        "\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1"
        "\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1\xD1",
    };
    for (const char* text : garbage) {
        EXPECT_EQ(Decrypt(text), "") << text;
    }
    // 5000 characters, far beyond the 378 that a 255-byte text gives, even though they decode.
    EXPECT_EQ(Decrypt(std::string(5000, 'A')), "");
}

// A message whose text holds a NUL authenticates, yet cannot be ours.
TEST_F(TextCipherTest, AuthenticTextWithNulIsRejected) {
    std::vector<uint8_t> nonce(12, 7);
    // The length argument keeps the NUL in the string. The module's result is a C string, which
    // could not carry this text whole.
    EXPECT_EQ(Decrypt(SealForTest(std::string("ab\0cd", 5), nonce)), "");
}

TEST_F(TextCipherTest, NullArgumentsGiveTheEmptyText) {
    // Encrypt's binding check still runs, so a missing library fails these lines instead of
    // passing on the empty result.
    EXPECT_EQ(Encrypt(nullptr, kKey), "");
    EXPECT_EQ(Encrypt("x", nullptr), "");
    EXPECT_EQ(Decrypt(nullptr, kKey), "");
    EXPECT_EQ(Decrypt(kVectorEmpty, nullptr), "");
}

// The controller ignores what the text entry points return; their codes are
// still part of the module's contract, so they are read here by binding the
// entry points directly from the same file the gateway loads.
TEST(TextCipherCodes, ReturnValuesAsDocumented) {
    void* module =
        orvane_test::OpenLibrary(orvane_test::LibraryFile(ORVANE_LIB_DIR, "qemo_common"));
    ASSERT_NE(module, nullptr);
    auto encrypt =
        reinterpret_cast<DoEncryptStr_t>(orvane_test::LibrarySymbol(module, "DoEncryptStr"));
    auto decrypt =
        reinterpret_cast<DoDecryptStr_t>(orvane_test::LibrarySymbol(module, "DoDecryptStr"));
    ASSERT_NE(encrypt, nullptr);
    ASSERT_NE(decrypt, nullptr);

    char result[ORVANE_RESULT_BUFFER_SIZE];
    // Filled with 'x' so that each later EXPECT_STREQ(result, "") shows the entry point itself
    // wrote the empty text.
    std::memset(result, 'x', sizeof(result));
    EXPECT_EQ(encrypt("clave", result, kKey), 0);
    // Copied out first, because decrypt writes its answer into the same buffer.
    std::string cipher = result;
    EXPECT_EQ(decrypt(cipher.c_str(), result, kKey), 0);
    EXPECT_STREQ(result, "clave");

    std::string tooLong = TextOfLength(256);
    std::string tampered = cipher;
    // For "clave" the message is 33 bytes and 44 characters. Character 20 lies past the 16 nonce
    // characters, inside the cipher text, so the text still decodes but fails authentication: -33
    // rather than the -32 of a text not in the format.
    tampered[20] = tampered[20] == 'A' ? 'B' : 'A';
    std::memset(result, 'x', sizeof(result));
    EXPECT_EQ(encrypt(tooLong.c_str(), result, kKey), -31);
    EXPECT_STREQ(result, "");
    std::memset(result, 'x', sizeof(result));
    EXPECT_EQ(decrypt("no es nuestro", result, kKey), -32);
    EXPECT_STREQ(result, "");
    std::memset(result, 'x', sizeof(result));
    EXPECT_EQ(decrypt(tampered.c_str(), result, kKey), -33);
    EXPECT_STREQ(result, "");
    std::memset(result, 'x', sizeof(result));
    // -30 answers a null text or a null result buffer. With a null buffer nothing can be written,
    // so only the code is checked.
    EXPECT_EQ(encrypt(nullptr, result, kKey), -30);
    EXPECT_STREQ(result, "");
    EXPECT_EQ(decrypt(cipher.c_str(), nullptr, kKey), -30);
    EXPECT_EQ(encrypt("clave", nullptr, kKey), -30);
    orvane_test::CloseLibrary(module);
}

}  // namespace

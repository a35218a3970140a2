// Sealed save texts: any changed byte, a cut text or a foreign text fails to open; each
// seal uses a fresh nonce; base64 round trips and rejects malformed input.
#include <gtest/gtest.h>

#include "sdk/save/SaveCrypto.h"

namespace sf = sdk::savefile;

namespace {
constexpr const char* kPassword = "test-password-16";
const std::string kPlain = "<GameData><coins>250</coins><items><string>0</string></items></GameData>";
}  // namespace

TEST(SaveCrypto, SealsAndOpens) {
    const std::string a = sf::seal(kPlain, kPassword);
    const std::string b = sf::seal(kPlain, kPassword);
    EXPECT_NE(a, b);  // a fresh nonce per seal
    EXPECT_EQ(sf::open(a, kPassword), kPlain);
    EXPECT_EQ(sf::open(b, kPassword), kPlain);
    EXPECT_EQ(sf::open(sf::seal("", kPassword), kPassword), "");
    EXPECT_EQ(sf::open(a, "test-password-17"), std::nullopt);
}

TEST(SaveCrypto, EveryChangedByteIsDetected) {
    const std::string sealed = sf::seal(kPlain, kPassword);
    const auto bytes = sf::base64Decode(sealed).value();
    // magic, version, salt, nonce, ciphertext (first, last) and tag (first, last)
    const size_t header = 4 + 1 + 16 + 12;
    const size_t positions[] = {0, 4, 5, 20, 21, 32, header, bytes.size() - 17, bytes.size() - 16, bytes.size() - 1};
    for (size_t pos : positions) {
        auto tampered = bytes;
        tampered[pos] ^= 0x01;
        EXPECT_EQ(sf::open(sf::base64Encode(tampered), kPassword), std::nullopt) << "byte " << pos;
    }
    auto cut = bytes;
    cut.resize(bytes.size() - 1);
    EXPECT_EQ(sf::open(sf::base64Encode(cut), kPassword), std::nullopt);
    for (const char* foreign : {"", "not base64!", kPlain.c_str(), "QktTVgE="}) {
        EXPECT_EQ(sf::open(foreign, kPassword), std::nullopt) << foreign;
    }
}

TEST(SaveCrypto, Base64) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {{{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"}, {{0, 255, 128, 7}, "AP+ABw=="}};
    for (const auto& c : cases) {
        EXPECT_EQ(sf::base64Encode(c.bytes), c.text);
        EXPECT_EQ(sf::base64Decode(c.text), c.bytes) << c.text;
    }
    for (const char* bad : {"Zg=", "Z", "Zm9v!A==", "Zm 9v"}) EXPECT_EQ(sf::base64Decode(bad), std::nullopt) << bad;
}

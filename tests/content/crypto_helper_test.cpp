// Content encryption: round trips, failures, and a cross-check of the key derivation and cipher
// against tools that share no code with ours (Python's hashlib and the openssl command).
#include "content/CryptoHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "content/ContentErrors.h"

namespace {

using Quillon::Content::CryptoError;
using Quillon::Content::CryptoHelper;
using Quillon::Content::GlobalKey;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes sequence(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

// stdout of a shell command, or nullopt when it fails.
std::optional<std::string> run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

bool haveTool(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1").has_value(); }

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

std::string toHex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) s += {digits[c >> 4], digits[c & 15]};
    return s;
}

Bytes fromHex(const std::string& s) {
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
}

TEST(CryptoHelper, ContentRoundTripsAtEverySizeAroundABlock) {
    for (size_t n : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(4096), size_t(300001)}) {
        const Bytes plain = sequence(n);
        const Bytes sealed = CryptoHelper::EnCryptContentFile(plain);
        EXPECT_EQ(sealed.size(), (n / 16 + 1) * 16) << n;  // PKCS#7 always pads
        EXPECT_NE(Bytes(sealed.begin(), sealed.begin() + std::min<size_t>(n, 16)),
                  Bytes(plain.begin(), plain.begin() + std::min<size_t>(n, 16)));
        EXPECT_EQ(CryptoHelper::DeCryptContentFile(sealed), plain) << n;
    }
    EXPECT_TRUE(CryptoHelper::DeCryptContentFile({}).empty());
}

TEST(CryptoHelper, WrongKeyOrDamagedDataRaises) {
    const Bytes sealed = CryptoHelper::EnCryptContentFile(sequence(100));
    Bytes otherPassword(32, 0xAB);
    // Another key almost always leaves bad padding; when it happens to look valid the output
    // still differs.
    try {
        EXPECT_NE(CryptoHelper::AES_Decrypt(sealed, otherPassword), sequence(100));
    } catch (const CryptoError&) {
    }
    Bytes lastBlockDamaged = sealed;
    lastBlockDamaged.back() ^= 0x01;
    EXPECT_THROW(CryptoHelper::DeCryptContentFile(lastBlockDamaged), CryptoError);
    EXPECT_THROW(CryptoHelper::DeCryptContentFile(Bytes(sealed.begin(), sealed.end() - 1)), CryptoError);
    EXPECT_THROW(CryptoHelper::DeCryptContentFile(Bytes(17, 0)), CryptoError);
}

TEST(CryptoHelper, SecretsComeFromTheSettings) {
    EXPECT_EQ(GlobalKey::GetMidiKey().size(), 22u);
    EXPECT_EQ(GlobalKey::GetContentSalt().size(), 8u);
}

// Runs a Python script that reads the build secrets itself and prints what it derived, so no
// secret passes through a command line.
class CrossCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTool("python3") || !haveTool("openssl")) GTEST_SKIP() << "python3 or openssl not installed";
        dir = fs::temp_directory_path() / ("bk-crypto-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    fs::path dir;
    const std::string secrets = std::string(BK_SOURCE_DIR) + "/assets/BuildGame/Secrets.json";
};

TEST_F(CrossCheck, PbkdfAndCipherMatchHashlibAndOpenssl) {
    // A throwaway password (not the content one) so its derived key may appear on the openssl
    // command line; the salt is read from the settings file by Python.
    const Bytes password = sequence(32);
    const auto derived = run("python3 -c \"import hashlib,json,sys; s=json.load(open('" + secrets +
                             "')); sys.stdout.write(hashlib.pbkdf2_hmac('sha1', bytes.fromhex('" + toHex(password) +
                             "'), bytes.fromhex(s['content_salt_hex']), 1000, 48).hex())\"");
    ASSERT_TRUE(derived.has_value());
    ASSERT_EQ(derived->size(), 96u);
    const std::string key = derived->substr(0, 64), iv = derived->substr(64);

    const Bytes plain = sequence(1000);
    writeFile(dir / "plain.bin", plain);
    ASSERT_TRUE(run("openssl enc -aes-256-cbc -K " + key + " -iv " + iv + " -in " + (dir / "plain.bin").string() +
                    " -out " + (dir / "sealed.bin").string()));
    const Bytes theirs = readFile(dir / "sealed.bin");
    EXPECT_EQ(CryptoHelper::AES_Encrypt(plain, password), theirs);
    EXPECT_EQ(CryptoHelper::AES_Decrypt(theirs, password), plain);
}

TEST_F(CrossCheck, ContentPasswordBytesAreTheSha256OfThePassword) {
    const auto digest = run("python3 -c \"import hashlib,json,sys; s=json.load(open('" + secrets +
                            "')); sys.stdout.write(hashlib.sha256(s['content_password'].encode('utf-8')).hexdigest())\"");
    ASSERT_TRUE(digest.has_value());
    const Bytes plain = sequence(77);
    EXPECT_EQ(CryptoHelper::AES_Decrypt(CryptoHelper::EnCryptContentFile(plain), fromHex(*digest)), plain);
}

}  // namespace

// Content encryption with OpenSSL 3. The PBKDF2 derivation costs far more than decrypting a chart,
// so each (password bytes, salt) pair is derived once and the key and IV are kept in memory.
#include "content/CryptoHelper.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/platform/Secrets.h"

namespace Quillon::Content {
namespace {

// Turns content bytes into their encrypted or plain form, with one cipher routine serving both
// directions. A call for a content file hashes the password setting, passes the digest on as
// password bytes, and runCipher asks keyFor for the matching key and IV, which derive computes on
// a cache miss. The settings and the cache are function-local statics shared by all callers; a
// mutex guards the cache. Failures surface as CryptoError, so callers never receive partial
// output.
constexpr int kIterations = 1000;
constexpr size_t kKeyBytes = 32;  // 256-bit key
constexpr size_t kIvBytes = 16;   // 128-bit block

// One derivation fills all 48 bytes: the first 32 are the key, the next 16 the IV. The destructor
// wipes them when the last shared_ptr holder lets go.
struct KeyAndIv {
    std::array<uint8_t, kKeyBytes + kIvBytes> bytes{};
    ~KeyAndIv() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
    const uint8_t* key() const { return bytes.data(); }
    const uint8_t* iv() const { return bytes.data() + kKeyBytes; }
};

struct SecretSettings {
    std::string password;
    std::optional<std::array<uint8_t, 8>> salt;
};

// Gives 0 to 15, or -1 for a character that is not a hex digit; 'b' and 'B' both give 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each digit pair makes one byte, high digit first: "1f" gives 1 * 16 + 15 = 31. A wrong length or
// a single bad digit rejects the whole text, so a partly parsed salt never gets out.
std::optional<std::array<uint8_t, 8>> parseSalt(const std::string& hex) {
    if (hex.size() != 16) return std::nullopt;
    std::array<uint8_t, 8> salt{};
    for (size_t i = 0; i < salt.size(); ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        salt[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return salt;
}

// Both settings are read once, on first use.
const SecretSettings& secretSettings() {
    // A missing password or malformed salt is not an error here; GlobalKey's getters raise it when
    // the value is needed. Initialization of a local static is thread-safe, so concurrent first
    // calls are fine.
    static const SecretSettings settings = [] {
        SecretSettings s;
        s.password = engine::Secrets::get("content_password");
        std::string saltHex = engine::Secrets::get("content_salt_hex");
        s.salt = parseSalt(saltHex);
        OPENSSL_cleanse(saltHex.data(), saltHex.size());
        return s;
    }();
    return settings;
}

std::shared_ptr<const KeyAndIv> derive(std::span<const uint8_t> passwordBytes, const std::array<uint8_t, 8>& salt) {
    auto derived = std::make_shared<KeyAndIv>();
    const int ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(passwordBytes.data()),
                                     static_cast<int>(passwordBytes.size()), salt.data(),
                                     static_cast<int>(salt.size()), kIterations, EVP_sha1(),
                                     static_cast<int>(derived->bytes.size()), derived->bytes.data());
    // Raising here, before keyFor stores anything, keeps a failed derivation out of the cache.
    if (ok != 1) throw CryptoError("Content key derivation failed");
    return derived;
}

// The key and IV for these password bytes and the content salt, derived on first use.
std::shared_ptr<const KeyAndIv> keyFor(std::span<const uint8_t> passwordBytes) {
    // Raises when the salt setting is unusable, before the lock is taken or the cache touched.
    const auto& salt = GlobalKey::GetContentSalt();
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const KeyAndIv>> cache;
    std::string id(passwordBytes.begin(), passwordBytes.end());
    // The salt is a fixed 8 bytes at the end, so two different pairs cannot form the same id.
    id.append(salt.begin(), salt.end());
    // Held through the derivation too: a second thread wanting the same key waits, then finds it
    // cached.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(id); it != cache.end()) {
        OPENSSL_cleanse(id.data(), id.size());
        return it->second;
    }
    // Dropping the entries does not invalidate keys in use, since callers hold their own
    // shared_ptr.
    if (cache.size() >= 16) cache.clear();  // only a handful of passwords are ever used
    auto derived = derive(passwordBytes, salt);
    cache.emplace(std::move(id), derived);
    return derived;
}

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

std::vector<uint8_t> runCipher(std::span<const uint8_t> input, std::span<const uint8_t> passwordBytes, bool encrypt) {
    const auto keyIv = keyFor(passwordBytes);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyIv->key(), keyIv->iv(), encrypt ? 1 : 0) != 1)
        throw CryptoError("Content cipher setup failed");

    // Padding adds 1 to 16 bytes when encrypting, so one extra block is enough: 20 bytes become
    // 32, and the buffer has 36.
    std::vector<uint8_t> out(input.size() + kIvBytes);
    int written = 0;
    // EVP takes int lengths: feed very large inputs in pieces.
    size_t done = 0;
    size_t produced = 0;
    while (done < input.size()) {
        // At most 2^30 bytes, which fits an int; the context carries chaining state and any
        // incomplete block from piece to piece.
        const size_t piece = std::min<size_t>(input.size() - done, size_t(1) << 30);
        if (EVP_CipherUpdate(ctx.get(), out.data() + produced, &written, input.data() + done, static_cast<int>(piece)) != 1)
            throw CryptoError("Content cipher failed");
        done += piece;
        produced += static_cast<size_t>(written);
    }
    // Encrypting writes the padded last block here. Decrypting checks and strips the padding of
    // the block held back so far, which leaves 0 to 15 bytes.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + produced, &written) != 1) {
        throw CryptoError("Content decryption failed: the data is damaged or was encrypted with another key "
                          "(bad padding)");
    }
    produced += static_cast<size_t>(written);
    // Cuts the spare room: 32 encrypted bytes holding 20 plain ones yield 16 from the update and 4
    // from the final call.
    out.resize(produced);
    return out;
}

std::array<uint8_t, 32> sha256(const std::string& text) {
    std::array<uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32)
        throw CryptoError("SHA-256 failed");
    return digest;
}

}  // namespace

std::vector<uint8_t> CryptoHelper::AES_Decrypt(std::span<const uint8_t> bytesToBeDecrypted,
                                               std::span<const uint8_t> passwordBytes) {
    if (bytesToBeDecrypted.empty()) return {};
    // Checked before any key is derived: 33 bytes leave a remainder of 1 and are refused.
    if (bytesToBeDecrypted.size() % kIvBytes != 0) {
        throw CryptoError("Content decryption failed: " + std::to_string(bytesToBeDecrypted.size()) +
                          " bytes is not a whole number of 16-byte blocks");
    }
    return runCipher(bytesToBeDecrypted, passwordBytes, false);
}

std::vector<uint8_t> CryptoHelper::AES_Encrypt(std::span<const uint8_t> bytesToBeEncrypted,
                                               std::span<const uint8_t> passwordBytes) {
    // Empty input is not short-circuited as in AES_Decrypt: it gives one 16-byte block of padding,
    // which decrypts back to nothing.
    return runCipher(bytesToBeEncrypted, passwordBytes, true);
}

std::vector<uint8_t> CryptoHelper::DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted) {
    // Runs before AES_Decrypt's empty check, so a missing password raises even for empty data.
    auto passwordBytes = sha256(GlobalKey::GetMidiKey());
    auto out = AES_Decrypt(bytesToBeDecrypted, passwordBytes);
    OPENSSL_cleanse(passwordBytes.data(), passwordBytes.size());
    return out;
}

std::vector<uint8_t> CryptoHelper::EnCryptContentFile(std::span<const uint8_t> bytesToBeEncrypted) {
    auto passwordBytes = sha256(GlobalKey::GetMidiKey());
    auto out = AES_Encrypt(bytesToBeEncrypted, passwordBytes);
    OPENSSL_cleanse(passwordBytes.data(), passwordBytes.size());
    return out;
}

const std::string& GlobalKey::GetMidiKey() {
    const std::string& password = secretSettings().password;
    if (password.empty()) throw CryptoError("The content password setting \"content_password\" is missing");
    return password;
}

// The reference points into the static settings, so it stays valid between calls.
const std::array<uint8_t, 8>& GlobalKey::GetContentSalt() {
    const auto& salt = secretSettings().salt;
    if (!salt) throw CryptoError("The content salt setting \"content_salt_hex\" is missing or not 16 hex digits");
    return *salt;
}

}  // namespace Quillon::Content

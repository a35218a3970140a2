// AES-256-GCM sealing of save texts, PBKDF2 key cache, base64.
#include "sdk/save/SaveCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "sdk/save/SaveFile.h"

namespace sdk::savefile {
namespace {

constexpr char kMagic[4] = {'B', 'K', 'S', 'V'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Bytes ahead of the ciphertext: 4 + 1 + 16 + 12 = 33. With the 16-byte tag, a sealed empty text
// is 49 bytes, or 68 characters of base64.
constexpr std::size_t kHeaderSize = sizeof kMagic + 1 + kSaltSize + kNonceSize;
// The count is not stored in the sealed text, so changing it alone would derive other keys and
// leave existing saves unreadable.
constexpr int kIterations = 100000;

using Salt = std::array<std::uint8_t, kSaltSize>;
using Key = std::array<std::uint8_t, 32>;

// Derived keys by password and salt, newest last; and the salt this process seals with, per
// password.
struct KeyCache {
    struct Entry {
        std::string password;
        Salt salt;
        Key key;
    };
    // Guards both lists. The callers lock it, not the methods below: it is not recursive, so a
    // method locking it again would deadlock. It stays held during a derivation, so a second
    // thread waits and then finds the key cached.
    std::mutex mutex;
    std::vector<Entry> entries;
    // One pair per password: sealingSalt and rememberSalt both search before they append.
    std::vector<std::pair<std::string, Salt>> sealingSalts;
    static constexpr std::size_t kMaxEntries = 8;

    ~KeyCache() { clear(); }

    void clear() {
        // OPENSSL_cleanse, because a compiler may drop a plain memset of memory that is about to
        // be freed.
        for (Entry& e : entries) {
            OPENSSL_cleanse(e.key.data(), e.key.size());
            OPENSSL_cleanse(e.password.data(), e.password.size());
        }
        entries.clear();
        sealingSalts.clear();
    }

    // The key for password and salt, derived on a miss. Caller holds the lock.
    bool keyFor(std::string_view password, const Salt& salt, Key& out) {
        for (const Entry& e : entries) {
            // Both must match, since one password with two salts gives two keys. A hit does not
            // move the entry, so eviction goes by age of derivation, not by last use.
            if (e.salt == salt && e.password == password) {
                out = e.key;
                return true;
            }
        }
        Entry fresh{std::string(password), salt, {}};
        if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), salt.size(),
                              kIterations, EVP_sha256(), static_cast<int>(fresh.key.size()), fresh.key.data()) != 1)
            return false;
        // With 8 entries held, a ninth key pushes out the oldest. Texts under the dropped key
        // still open, at the price of deriving it again.
        if (entries.size() >= kMaxEntries) {
            OPENSSL_cleanse(entries.front().key.data(), entries.front().key.size());
            entries.erase(entries.begin());
        }
        out = fresh.key;
        entries.push_back(std::move(fresh));
        return true;
    }

    // The salt to seal with: the one last opened or sealed under this password, else new.
    bool sealingSalt(std::string_view password, Salt& out) {
        // Reusing the salt is what lets seal hit the key cache; a new salt for each save would
        // cost a slow derivation each time.
        for (const auto& [pw, salt] : sealingSalts) {
            if (pw == password) {
                out = salt;
                return true;
            }
        }
        if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) return false;
        sealingSalts.emplace_back(std::string(password), out);
        return true;
    }

    // Called by open only after a text has authenticated, so the salt of a damaged or foreign text
    // is not taken over for later saves.
    void rememberSalt(std::string_view password, const Salt& salt) {
        for (auto& [pw, s] : sealingSalts) {
            if (pw == password) {
                s = salt;
                return;
            }
        }
        sealingSalts.emplace_back(std::string(password), salt);
    }
};

KeyCache& cache() {
    static KeyCache c;
    return c;
}

// Frees the context on each way out of the scope. EVP_CIPHER_CTX_free accepts null, so a failed
// allocation needs no case here; users test ctx before the first call.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

// Gets the key under the lock, then encrypts outside it. The result is built in one buffer:
// header, ciphertext, tag. GCM adds no padding, so a 5-byte text gives 33 + 5 + 16 = 54 bytes,
// then 72 characters of base64.
std::string seal(std::string_view plain, std::string_view password) {
    Salt salt{};
    Key key{};
    {
        KeyCache& c = cache();
        std::lock_guard lock(c.mutex);
        // sealingSalt goes first because it fills the salt that keyFor derives from.
        if (!c.sealingSalt(password, salt) || !c.keyFor(password, salt, key))
            throw SaveFileError("cannot derive the save key");
    }
    std::vector<std::uint8_t> out(kHeaderSize + plain.size() + kTagSize);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    out[sizeof kMagic] = kVersion;
    std::memcpy(out.data() + sizeof kMagic + 1, salt.data(), kSaltSize);
    // Points into the header, so the nonce must be drawn before the header is authenticated below.
    // The key is shared by many saves and GCM breaks down if a nonce repeats under one key, hence
    // a new one for each call.
    std::uint8_t* nonce = out.data() + sizeof kMagic + 1 + kSaltSize;
    CipherContext c;
    // A null output buffer makes the first update take its input as associated data: authenticated
    // but not encrypted. The tag exists only after the final step, so it is fetched last.
    int len = 0;
    // The header is authenticated too, so no byte of the sealed text can change unnoticed.
    const bool ok = c.ctx && RAND_bytes(nonce, kNonceSize) == 1 &&
                    EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
                    EVP_EncryptUpdate(c.ctx, nullptr, &len, out.data(), static_cast<int>(kHeaderSize)) == 1 &&
                    EVP_EncryptUpdate(c.ctx, out.data() + kHeaderSize, &len,
                                      reinterpret_cast<const unsigned char*>(plain.data()),
                                      static_cast<int>(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(c.ctx, out.data() + kHeaderSize + len, &len) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize,
                                        out.data() + kHeaderSize + plain.size()) == 1;
    // Wiped before the result is tested, so the throwing path leaves no key behind either.
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) throw SaveFileError("cannot encrypt the save");
    return base64Encode(out);
}

std::optional<std::string> open(std::string_view sealed, std::string_view password) {
    const auto bytes = base64Decode(sealed);
    // Cheap checks come before the slow derivation. The size test must precede the others: the
    // magic, the version and the subtraction for cipherSize all rely on at least 49 bytes.
    if (!bytes || bytes->size() < kHeaderSize + kTagSize || std::memcmp(bytes->data(), kMagic, sizeof kMagic) != 0 ||
        (*bytes)[sizeof kMagic] != kVersion)
        return std::nullopt;
    Salt salt{};
    std::memcpy(salt.data(), bytes->data() + sizeof kMagic + 1, kSaltSize);
    Key key{};
    {
        KeyCache& c = cache();
        std::lock_guard lock(c.mutex);
        if (!c.keyFor(password, salt, key)) return std::nullopt;
    }
    const std::uint8_t* nonce = bytes->data() + sizeof kMagic + 1 + kSaltSize;
    const std::size_t cipherSize = bytes->size() - kHeaderSize - kTagSize;
    std::string plain(cipherSize, '\0');
    std::array<std::uint8_t, kTagSize> tag{};
    std::memcpy(tag.data(), bytes->data() + kHeaderSize + cipherSize, kTagSize);
    CipherContext c;
    int len = 0;
    // The header must be fed exactly as seal fed it. The text is written to plain before the tag
    // is checked; only EVP_DecryptFinal_ex, with the tag already set, confirms it, so plain must
    // not be used until the whole chain succeeds.
    const bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
                    EVP_DecryptUpdate(c.ctx, nullptr, &len, bytes->data(), static_cast<int>(kHeaderSize)) == 1 &&
                    EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                                      bytes->data() + kHeaderSize, static_cast<int>(cipherSize)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) return std::nullopt;
    {
        // Later saves under this password reuse the salt whose key is now cached.
        KeyCache& kc = cache();
        std::lock_guard lock(kc.mutex);
        kc.rememberSalt(password, salt);
    }
    return plain;
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    // Four characters for each started group of 3 bytes, plus one for the NUL that EVP_EncodeBlock
    // appends and the resize cuts off: 4 bytes need 8 + 1.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes. "QQ==" returns 3; two '=' signs take
    // off 2 and leave the single byte 'A'.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    bytes.resize(static_cast<std::size_t>(n) - padding);
    return bytes;
}

// Drops the sealing salts too, so the next seal draws a new salt unless an open supplies one
// first. Existing saves still open, because each carries its own salt.
void clearKeyCache() {
    KeyCache& c = cache();
    std::lock_guard lock(c.mutex);
    c.clear();
}

}  // namespace sdk::savefile

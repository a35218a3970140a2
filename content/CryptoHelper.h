// Song content encryption: every chart we ship is a MIDI file encrypted with AES-256-CBC
// (PKCS#7 padding) under a key and IV derived by PBKDF2-HMAC-SHA1 (1000 iterations) from the
// SHA-256 of the content password and the content salt. Password and salt are build settings
// ("content_password", "content_salt_hex"), read once and never logged.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "content/ContentErrors.h"

namespace Quillon::Content {

class CryptoHelper {
public:
    // Decrypts with the key and IV derived from passwordBytes and the content salt. Raises
    // CryptoError for data that is not whole blocks, has bad padding, or a missing salt setting.
    // Empty input gives empty output.
    static std::vector<uint8_t> AES_Decrypt(std::span<const uint8_t> bytesToBeDecrypted,
                                            std::span<const uint8_t> passwordBytes);
    // The inverse: what song authors ship.
    static std::vector<uint8_t> AES_Encrypt(std::span<const uint8_t> bytesToBeEncrypted,
                                            std::span<const uint8_t> passwordBytes);

    // AES_Decrypt / AES_Encrypt with the SHA-256 of the content password as passwordBytes.
    static std::vector<uint8_t> DeCryptContentFile(std::span<const uint8_t> bytesToBeDecrypted);
    static std::vector<uint8_t> EnCryptContentFile(std::span<const uint8_t> bytesToBeEncrypted);
};

class GlobalKey {
public:
    // The content password setting (raises CryptoError when it is missing).
    static const std::string& GetMidiKey();
    // The 8-byte key-derivation salt from its 16-hex-digit setting (CryptoError when missing or
    // malformed).
    static const std::array<uint8_t, 8>& GetContentSalt();
};

}  // namespace Quillon::Content

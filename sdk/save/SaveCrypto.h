// Encryption of saved texts: AES-256-GCM under a key derived by PBKDF2-HMAC-SHA256 from the
// save password and a random salt; the salt and a fresh random nonce travel with each text,
// and the GCM tag makes a damaged, tampered or wrongly keyed text fail to open instead of
// reading as garbage.
//
// Sealed form (then base64, so it fits a text setting):
//     "BKSV" | version 1 | salt (16) | nonce (12) | ciphertext | tag (16)
//
// PBKDF2 is deliberately slow (about 70 ms), so derived keys are cached per password and
// salt. A process picks one random salt per password and reuses it for its saves (each
// with its own nonce); opening a text derives its salt's key once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::savefile {

// The text sealed under the password. Throws SaveFileError when the platform's crypto fails.
std::string seal(std::string_view plain, std::string_view password);
// The plain text, or nullopt when the sealed text is damaged, tampered with, not sealed, or
// sealed under another password.
std::optional<std::string> open(std::string_view sealed, std::string_view password);

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// Forgets the cached keys (tests that measure or exercise the derivation).
void clearKeyCache();

}  // namespace sdk::savefile

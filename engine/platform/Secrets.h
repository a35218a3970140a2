// Build secrets (content password and salt, save password, text key, ad keys) come from
// assets/BuildGame/Secrets.json, read once. They are never logged: only the missing key's
// name is reported.
#pragma once

#include <string>

namespace engine {

class Secrets {
public:
    // The text under key, or "" with a logged error naming the key when it is missing.
    static std::string get(const std::string& key);
    // Forget the cached file (tests that point Paths at another assets folder).
    static void reload();
};

}  // namespace engine

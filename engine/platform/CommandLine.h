// The options the game was started with (--name value, --flag), kept for any part of the game
// that is steered from the command line (--song, --autoplay, --scene ...). app/ parses and
// checks them; everything else only reads.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class CommandLine {
public:
    static void set(std::vector<std::pair<std::string, std::string>> options) { s_options = std::move(options); }
    static bool has(const std::string& name);
    // The last value given for name.
    static std::optional<std::string> value(const std::string& name);
    // Every value given for a repeatable option, in order.
    static std::vector<std::string> values(const std::string& name);

private:
    static inline std::vector<std::pair<std::string, std::string>> s_options;
};

}  // namespace engine

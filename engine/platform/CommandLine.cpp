/*
 * Looks options up by walking the stored name and value pairs in order.
 */
#include "engine/platform/CommandLine.h"

namespace engine {

bool CommandLine::has(const std::string& name) {
    for (const auto& [k, v] : s_options)
        if (k == name) return true;
    return false;
}

// The walk goes on after a match, so a later value overwrites an earlier one; no match gives
// nullopt.
std::optional<std::string> CommandLine::value(const std::string& name) {
    std::optional<std::string> out;
    for (const auto& [k, v] : s_options)
        if (k == name) out = v;
    return out;
}

std::vector<std::string> CommandLine::values(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& [k, v] : s_options)
        if (k == name) out.push_back(v);
    return out;
}

}  // namespace engine

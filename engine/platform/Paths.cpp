#include "engine/platform/Paths.h"

#include <cstdlib>
#include <system_error>

#include "engine/core/Log.h"

#ifndef BK_DEFAULT_SOURCE_DIR
#define BK_DEFAULT_SOURCE_DIR ""
#endif

namespace engine {
namespace fs = std::filesystem;
namespace {

fs::path g_assets;
fs::path g_data;

fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path findAssets() {
    const fs::path candidates[] = {executableDir() / "assets", fs::path(BK_DEFAULT_SOURCE_DIR) / "assets"};
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (!c.empty() && fs::is_directory(c, ec)) return c;
    }
    Log::error("Assets folder not found (looked beside the executable and in " +
               (fs::path(BK_DEFAULT_SOURCE_DIR) / "assets").string() + "); pass --assets DIR");
    return candidates[1];
}

fs::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "beat-kitchen";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "beat-kitchen";
    return fs::temp_directory_path() / "beat-kitchen";
}

}  // namespace

const fs::path& Paths::assetsDir() {
    if (g_assets.empty()) g_assets = findAssets();
    return g_assets;
}

const fs::path& Paths::dataDir() {
    if (g_data.empty()) setDataDir(defaultDataDir());
    return g_data;
}

void Paths::setAssetsDir(const fs::path& dir) {
    g_assets = dir;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) Log::error("Assets folder does not exist: " + dir.string());
}

void Paths::setDataDir(const fs::path& dir) {
    g_data = dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) Log::error("Cannot create the writable folder " + dir.string() + ": " + ec.message());
}

fs::path Paths::asset(const std::string& relative) { return assetsDir() / relative; }
fs::path Paths::data(const std::string& relative) { return dataDir() / relative; }

}  // namespace engine

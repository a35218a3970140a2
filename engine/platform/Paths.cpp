#include "engine/platform/Paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

#ifndef BK_DEFAULT_SOURCE_DIR
#define BK_DEFAULT_SOURCE_DIR ""
#endif
// Where `cmake --install` puts the assets: relative to the executable's folder (the usual
// case, so the installed tree can move), or absolute when the data folder was configured so.
#ifndef BK_INSTALLED_ASSETS_DIR
#define BK_INSTALLED_ASSETS_DIR "../share/beat-kitchen/assets"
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
    const fs::path exe = executableDir();
    const fs::path installed(BK_INSTALLED_ASSETS_DIR);
    const fs::path source = fs::path(BK_DEFAULT_SOURCE_DIR) / "assets";
    std::vector<fs::path> candidates;
    if (!exe.empty()) {
        candidates.push_back(exe / "assets");
        candidates.push_back((installed.is_absolute() ? installed : exe / installed).lexically_normal());
    } else if (installed.is_absolute()) {
        candidates.push_back(installed);
    }
    if (!std::string_view(BK_DEFAULT_SOURCE_DIR).empty()) candidates.push_back(source);
    std::string looked;
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c, ec)) return c;
        looked += (looked.empty() ? "" : ", ") + c.string();
    }
    Log::error("Assets folder not found (looked in " + looked + "); pass --assets DIR");
    return candidates.empty() ? fs::path("assets") : candidates.back();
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

fs::path Paths::dataDirWithoutMaking() { return g_data.empty() ? defaultDataDir() : g_data; }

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
    if (!createPrivateFolders(dir, ec))
        Log::error("Cannot create the writable folder " + dir.string() + ": " + ec.message());
}

bool Paths::createPrivateFolders(const fs::path& dir, std::error_code& ec) {
    ec.clear();
    if (dir.empty()) return true;
    // Top down, so each missing folder is made by us with our mode, not by a helper with the
    // process's default one. A folder above that is there may still refuse mkdir (a
    // read-only mount says EROFS on some systems): only the answer for dir itself counts.
    // As written, not normalised: "a/../b" needs "a" to exist for the OS to reach "b".
    const fs::path& target = dir;
    fs::path prefix;
    int lastErrno = 0;
    for (const fs::path& part : target) {
        prefix /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") continue;
        lastErrno = ::mkdir(prefix.c_str(), 0700) == 0 ? 0 : errno;
    }
    if (fs::is_directory(target, ec)) return true;
    if (lastErrno == 0 || lastErrno == EEXIST) lastErrno = ENOTDIR;
    ec.assign(lastErrno, std::generic_category());
    return false;
}

std::string Paths::assetsFolderProblem(const fs::path& dir, const std::string& marker) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (!fs::exists(status)) return dir.string() + " does not exist";
    if (!fs::is_directory(status)) return dir.string() + " is not a folder";
    if (!fs::is_regular_file(dir / marker, ec)) return dir.string() + " holds no " + marker;
    return {};
}

fs::path Paths::asset(const std::string& relative) { return assetsDir() / relative; }
fs::path Paths::data(const std::string& relative) { return dataDir() / relative; }

}  // namespace engine

#include "engine/platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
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

fs::path g_data;
bool g_dataNamed = false;    // a folder the player named (or a test chose), not the default
bool g_dataMadeNow = false;  // this process made it

// The home folder: $HOME, else the password database's entry of the user.
fs::path homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    struct passwd entry{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return {};
}

// XDG_DATA_HOME counts only when absolute.
fs::path xdgDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (!xdg || !*xdg || !fs::path(xdg).is_absolute()) return {};
    return xdg;
}

fs::path defaultDataDir() {
    if (const fs::path xdg = xdgDataHome(); !xdg.empty()) return xdg / "beat-kitchen";
    if (const fs::path home = homeDir(); !home.empty()) return home / ".local" / "share" / "beat-kitchen";
    // No home folder at all: a folder of this user's own in the temporary folder (checked by
    // dataDirProblem before use).
    return fs::temp_directory_path() / ("beat-kitchen-" + std::to_string(::getuid()));
}

// Where older versions kept the save when the rules above did not hold for them.
std::vector<fs::path> olderDataDirs() {
    std::vector<fs::path> older;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && !fs::path(xdg).is_absolute())
        older.push_back(fs::absolute(fs::path(xdg) / "beat-kitchen"));
    const char* home = std::getenv("HOME");
    if (!home || !*home) older.push_back(fs::temp_directory_path() / "beat-kitchen");
    return older;
}

// A folder of this user's, not a symbolic link: one another user could have planted is
// never read from.
bool ownRealFolder(const fs::path& dir) {
    struct stat st{};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool holdsASave(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "settings.db", ec) || fs::is_regular_file(dir / "gameDe.json", ec);
}

// Moves the save of an older version's place into `target` (which holds none), once: the old
// folder is claimed by a rename, so two starts at once never both move it.
void moveOlderSave(const fs::path& target) {
    if (holdsASave(target)) return;
    for (const fs::path& old : olderDataDirs()) {
        if (old == target || !ownRealFolder(old) || !holdsASave(old)) continue;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        struct stat st{};
        if (::lstat(target.c_str(), &st) != 0 && ::rename(old.c_str(), target.c_str()) == 0) {
            ::chmod(target.c_str(), 0700);
            Log::info("Moved the save from " + old.string() + " to " + target.string());
            return;
        }
        // Another disk (or the new folder is there already, empty of saves): copy, then remove.
        const fs::path claimed = old.string() + ".moving-" + std::to_string(::getpid());
        if (::rename(old.c_str(), claimed.c_str()) != 0) continue;
        fs::create_directories(target, ec);
        fs::copy(claimed, target, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        if (ec) {
            Log::error("Cannot move the save from " + old.string() + " to " + target.string() + ": " + ec.message() +
                       "; it stays in " + claimed.string());
            return;
        }
        fs::remove_all(claimed, ec);
        Log::info("Moved the save from " + old.string() + " to " + target.string());
        return;
    }
}

// The writable folder as it was when set: a folder at its path that is another one (the old one
// removed, unmounted, replaced) is not the player's.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};
FolderIdentity g_dataIdentity;

bool dataDirStillTheSame() {
    struct stat st{};
    if (::stat(g_data.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return !g_dataIdentity.known || (st.st_dev == g_dataIdentity.device && st.st_ino == g_dataIdentity.inode);
}

// Whether `inner` is `outer` or lies inside it, as written (both made absolute).
bool isWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::absolute(inner, ec).lexically_normal(), b = fs::absolute(outer, ec).lexically_normal();
    auto [end, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end() || (std::next(end) == b.end() && end->empty());
}

// mkdir for the owner alone whatever the umask; 0 or the errno.
int makePrivateFolder(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0) return errno;
    ::chmod(dir.c_str(), 0700);
    return 0;
}

bool makeFoldersTopDown(const fs::path& target, std::error_code& ec, bool* made = nullptr) {
    ec.clear();
    if (target.empty()) return true;
    // Top down, so each missing folder is made by us with our mode, not by a helper with the
    // process's default one. A folder above that is there may still refuse mkdir (a read-only
    // mount says EROFS on some systems): an error counts only for a folder that is not there
    // afterwards, and the first such says why (a read-only home: "Permission denied", not the
    // "No such file or directory" of the folders below it). As written, not normalised:
    // "a/../b" needs "a" to exist for the OS to reach "b".
    fs::path prefix;
    int cause = 0;
    for (const fs::path& part : target) {
        prefix /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") continue;
        const int err = makePrivateFolder(prefix);
        if (err == 0) {
            if (made && prefix == target) *made = true;
            continue;
        }
        std::error_code probe;
        if (err != EEXIST && !fs::is_directory(prefix, probe)) {
            cause = err;
            break;
        }
    }
    if (fs::is_directory(target, ec)) return true;
    ec.assign(cause ? cause : ENOTDIR, std::generic_category());
    return false;
}

// Group and other access off one entry (never following a link).
void tightenEntry(const fs::path& p) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::getuid()) return;
    if ((st.st_mode & 077) != 0) ::chmod(p.c_str(), st.st_mode & 0700);
}

// The names the game gives what it keeps at the top of the writable folder.
bool gamesOwnEntry(const std::string& name) {
    static const char* kFolders[] = {"analytics", "replays", "songs", "messaging"};
    for (const char* f : kFolders)
        if (name == f) return true;
    static const char* kFilePrefixes[] = {"settings.db", "user_songs", "gameDe.json", "beat-kitchen.lock"};
    for (const char* f : kFilePrefixes)
        if (name.rfind(f, 0) == 0) return true;
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;  // cached pictures
}

// Made absolute once, here: a relative folder would read differently after a change of the
// working folder, and cannot be written as a file:// URL (the streamed atlas, the advert pictures).
fs::path absoluteOf(const fs::path& dir) {
    std::error_code ec;
    fs::path absolute = dir.empty() ? dir : fs::absolute(dir, ec);
    return ec ? dir : absolute;
}

}  // namespace

const fs::path& Paths::assetsDir() {
    if (g_assets.empty()) g_assets = absoluteOf(findAssets());
    return g_assets;
}

fs::path Paths::dataDirWithoutMaking() { return g_data.empty() ? absoluteOf(defaultDataDir()) : g_data; }

const fs::path& Paths::dataDir() {
    if (g_data.empty()) {
        const fs::path dir = defaultDataDir();
        moveOlderSave(dir);
        setDataDir(dir);
        g_dataNamed = false;
    }
    return g_data;
}

void Paths::setAssetsDir(const fs::path& dir) {
    g_assets = absoluteOf(dir);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) Log::error("Assets folder does not exist: " + dir.string());
}

void Paths::setDataDir(const fs::path& dir) {
    g_data = absoluteOf(dir);
    g_dataNamed = true;
    g_dataMadeNow = false;
    g_dataIdentity = {};
    std::error_code ec;
    if (!makeFoldersTopDown(g_data, ec, &g_dataMadeNow))
        Log::error("Cannot create the writable folder " + dir.string() + ": " + ec.message());
    struct stat st{};
    if (::stat(g_data.c_str(), &st) == 0) g_dataIdentity = {st.st_dev, st.st_ino, true};
}

std::string Paths::dataDirProblem() {
    const fs::path& dir = dataDir();
    std::error_code ec;
    const fs::path parent = fs::absolute(dir, ec).parent_path();
    struct stat up{}, st{};
    if (::stat(parent.c_str(), &up) != 0 || ::lstat(dir.c_str(), &st) != 0) return {};
    const bool shared = (up.st_mode & S_IWOTH) != 0;
    if (!shared) return {};
    if (S_ISLNK(st.st_mode))
        return "The data folder " + dir.string() + " is a symbolic link in " + parent.string() +
               ", a folder every user may write to; not using it (pass --data-dir DIR)";
    if (st.st_uid != ::getuid())
        return "The data folder " + dir.string() + " belongs to another user; not using it (pass --data-dir DIR)";
    return {};
}

void Paths::tightenDataFolder() {
    const fs::path& data = dataDir();
    struct stat st{};
    if (::lstat(data.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (!g_dataNamed || g_dataMadeNow) {
        tightenEntry(data);
    } else if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        Log::info("The data folder " + data.string() + " is open to other users (mode " + mode +
                  "); it is a folder you named, so the game leaves its mode as it is");
    }
    std::error_code ec;
    // Bounded: the game's own folders hold a few thousand entries at most.
    size_t seen = 0;
    for (fs::directory_iterator top(data, ec), end; !ec && top != end && seen < 100000; top.increment(ec)) {
        if (!gamesOwnEntry(top->path().filename().string())) continue;
        tightenEntry(top->path());
        ++seen;
        if (!top->is_directory(ec) || top->is_symlink(ec)) continue;
        std::error_code inner;
        for (fs::recursive_directory_iterator it(top->path(), inner), stop; !inner && it != stop && seen < 100000;
             it.increment(inner)) {
            tightenEntry(it->path());
            ++seen;
            if (it.depth() >= 3) it.disable_recursion_pending();
        }
    }
}

bool Paths::createPrivateFolders(const fs::path& dir, std::error_code& ec) {
    // Inside the writable folder, only below it: the writable folder itself is not made again
    // once in use, nor written into when another folder has taken its place (a removed or
    // unmounted folder would come back empty, and saves would land where the player does not
    // look).
    if (!g_data.empty() && isWithin(dir, g_data)) {
        // A folder that could never be made yet (a home that took no writes) may be tried again,
        // and says why it cannot be made.
        if (!g_dataIdentity.known) {
            if (!makeFoldersTopDown(g_data, ec)) return false;
            struct stat st{};
            if (::stat(g_data.c_str(), &st) == 0) g_dataIdentity = {st.st_dev, st.st_ino, true};
        }
        if (!dataDirStillTheSame()) {
            ec.assign(ENODEV, std::generic_category());
            return false;
        }
        // The parts below the writable folder, as written: "a/../b" needs "a" for the OS to reach "b".
        auto part = dir.begin();
        auto d = g_data.begin();
        for (; d != g_data.end() && part != dir.end() && *d == *part; ++d) ++part;
        std::error_code probe;
        const fs::path rest = d == g_data.end() || (std::next(d) == g_data.end() && d->empty())
                                  ? fs::path()
                                  : fs::absolute(dir, probe).lexically_normal().lexically_relative(
                                        fs::absolute(g_data, probe).lexically_normal());
        fs::path written;
        for (; part != dir.end(); ++part) written /= *part;
        const fs::path& below = rest.empty() ? written : rest;
        fs::path prefix = g_data;
        ec.clear();
        for (auto part = below.begin(); part != below.end(); ++part) {
            prefix /= *part;
            if (part->empty() || *part == "." || *part == "..") continue;
            const int err = makePrivateFolder(prefix);
            if (err != 0 && err != EEXIST && !fs::is_directory(prefix, probe)) {
                ec.assign(err, std::generic_category());
                return false;
            }
        }
        if (fs::is_directory(dir, ec)) return true;
        ec.assign(ENOTDIR, std::generic_category());
        return false;
    }
    return makeFoldersTopDown(dir, ec);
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

// Where things live: the packaged assets folder (read-only) and the writable folder
// (saves, settings, logs). Both are resolved once at start and can be overridden from
// the command line (--assets DIR, --data-dir DIR) or by tests.
//
// The writable folder holds the player's own data: the game creates it, and every folder
// inside it, for the owner alone (0700), and its files are the owner's alone (0600).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace engine {

class Paths {
public:
    // Packaged assets: the override, else assets/ beside the executable, else the installed
    // assets (share/beat-kitchen/assets, found from the executable's folder, so an installed
    // game runs from any prefix), else the source tree's assets/ (so a build folder runs
    // without installing).
    static const std::filesystem::path& assetsDir();
    // Why `dir` cannot serve as the assets folder, or empty when it can: it must be a folder
    // holding `marker` (the song list for the game; the chart tools name what they read).
    static std::string assetsFolderProblem(const std::filesystem::path& dir,
                                           const std::string& marker = "songs.json");
    // Writable folder: the override, else $XDG_DATA_HOME/beat-kitchen, else
    // ~/.local/share/beat-kitchen. Created on first use (owner only).
    static const std::filesystem::path& dataDir();
    // Where the writable folder is (or would be), without making it: for checks that only look.
    static std::filesystem::path dataDirWithoutMaking();

    static void setAssetsDir(const std::filesystem::path& dir);
    static void setDataDir(const std::filesystem::path& dir);

    // assetsDir() / relative
    static std::filesystem::path asset(const std::string& relative);
    // dataDir() / relative
    static std::filesystem::path data(const std::string& relative);

    // Creates dir and every missing folder above it for the owner alone (mode 0700).
    // Folders already there keep their modes. False with ec set (naming the OS cause) when
    // dir is not a folder afterwards.
    static bool createPrivateFolders(const std::filesystem::path& dir, std::error_code& ec);
    // The mode of the files the game writes in its writable folder.
    static constexpr unsigned kPrivateFileMode = 0600;
};

}  // namespace engine

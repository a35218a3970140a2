// Where things live: the packaged assets folder (read-only) and the writable folder
// (saves, settings, logs). Both are resolved once at start, as absolute paths (a relative
// --assets or --data-dir is taken from the working folder at that moment), and can be
// overridden from the command line (--assets DIR, --data-dir DIR) or by tests.
//
// The writable folder holds the player's own data: the game creates it, and every folder
// inside it, for the owner alone (0700, whatever the umask), and its files are the owner's
// alone (0600). Once in use it is never made again: a folder removed or unmounted while the
// game runs stays gone, and what would be written into it is refused (ENODEV), not written
// into a new folder the player cannot see.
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
    // Writable folder: the override, else $XDG_DATA_HOME/beat-kitchen (an absolute
    // XDG_DATA_HOME only: a relative one is ignored, as the XDG rules say), else
    // ~/.local/share/beat-kitchen, the home folder being $HOME or, without it, the one the
    // password database gives. Created on first use (owner only). A save left at an older
    // version's place (beat-kitchen in the temporary folder when HOME was unset, or under a
    // relative XDG_DATA_HOME) is moved into it once, when it holds no save of its own.
    static const std::filesystem::path& dataDir();
    // Where the writable folder is (or would be), without making it: for checks that only look.
    static std::filesystem::path dataDirWithoutMaking();

    static void setAssetsDir(const std::filesystem::path& dir);
    // A folder the player named (--data-dir) or a test chose.
    static void setDataDir(const std::filesystem::path& dir);

    // Why the writable folder must not be used, or empty: a symbolic link, or a folder of
    // another user, in a folder every user may write to (a shared temporary folder), which
    // someone else could have planted to read or replace the player's data.
    static std::string dataDirProblem();
    // At the game's start: takes group and other access away from the folders and files the
    // game made in the writable folder (an older version made some with the umask's modes),
    // and from the writable folder itself unless it is a folder the player named that the game
    // did not make (that one is left as it is, and the log says so once).
    static void tightenDataFolder();

    // assetsDir() / relative
    static std::filesystem::path asset(const std::string& relative);
    // dataDir() / relative
    static std::filesystem::path data(const std::string& relative);

    // Creates dir and every missing folder above it for the owner alone (mode 0700).
    // Folders already there keep their modes. False with ec set (naming the OS cause: the
    // first folder that could not be made says why) when dir is not a folder afterwards. A
    // folder inside the writable folder is made only while the writable folder is there.
    static bool createPrivateFolders(const std::filesystem::path& dir, std::error_code& ec);
    // The mode of the files the game writes in its writable folder.
    static constexpr unsigned kPrivateFileMode = 0600;
};

}  // namespace engine

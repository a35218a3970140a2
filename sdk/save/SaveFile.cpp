// The save-file library: names, the two locations, encryption on the way in and out.
#include "sdk/save/SaveFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "sdk/save/AtomicFile.h"
#include "sdk/save/SaveCrypto.h"

namespace sdk::savefile {
namespace fs = std::filesystem;
namespace {

// A save name is a relative path to a file that stays inside its location.
void checkName(const std::string& name) {
    // Normalising works on the text alone, without touching the disk: "a/../x" becomes "x" and
    // passes, "a/../../x" becomes "../x" and is refused.
    const fs::path normal = fs::path(name).lexically_normal();
    // A NUL would cut the path short in the C calls and name another file. The empty file name
    // catches "slot/", and "." catches "a/..". name.empty() stands first so that begin() is not
    // dereferenced on an empty path.
    const bool bad = name.empty() || name.find('\0') != std::string::npos || normal.is_absolute() ||
                     normal.filename().empty() || normal == "." || *normal.begin() == "..";
    if (bad) throw SaveFileError("invalid save name \"" + name + "\"");
}

// Lets exists answer false for a bad name where loading and saving throw.
bool validName(const std::string& name) {
    try {
        checkName(name);
        return true;
    } catch (const SaveFileError&) {
        return false;
    }
}

engine::SettingsStore& storeOf(const Settings& settings) {
    return settings.store ? *settings.store : engine::SettingsStore::shared();
}

void checkPassword(const std::string& name, const Settings& settings) {
    // An empty password would seal saves that the real password can never open again.
    if (settings.encrypt && settings.password.empty())
        throw SaveFileError("no password for the encrypted save \"" + name + "\"");
}

// Returns the text as stored, still sealed if it was encrypted; loadText does the opening.
std::string readStored(const std::string& name, const Settings& settings) {
    if (settings.location == Location::SettingsStore) {
        engine::SettingsStore& store = storeOf(settings);
        const std::string key = storeKey(name);
        // Tells a missing save from one whose stored text is empty.
        if (!store.hasKey(key)) throw SaveFileError("no save named \"" + name + "\"");
        return store.getString(key);
    }
    const fs::path path = filePath(name, settings);
    std::ifstream in(path, std::ios::binary);
    // Copied at once, because the folder check and the building of the message may overwrite
    // errno.
    const int openErrno = errno;
    std::error_code ec;
    // Opening a folder for reading can succeed on POSIX systems and fail only at the read, so the
    // stream's state alone is not enough.
    if (fs::is_directory(path, ec)) throw SaveFileError("cannot read the save file " + path.string() + ": it is a folder");
    if (!in) throw SaveFileError("cannot read the save file " + path.string() + ": " + std::strerror(openErrno), openErrno);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeStored(const std::string& stored, const std::string& name, const Settings& settings) {
    if (settings.location == Location::SettingsStore) {
        engine::SettingsStore& store = storeOf(settings);
        if (!store.setString(storeKey(name), stored)) {
            // Fetched right after the failed write, so the exception carries that write's cause
            // and errno.
            const engine::DiskProblem problem = store.problem();
            throw SaveFileError("cannot store the save \"" + name + "\" in the settings store" +
                                    (problem ? ": " + problem.detail : std::string()),
                                problem.errnum);
        }
        return;
    }
    const fs::path path = filePath(name, settings);
    std::error_code ec;
    // The name may hold subfolders, as in "slot/x", and the temporary file is made beside the
    // target, so the folder has to exist first.
    if (!engine::Paths::createPrivateFolders(path.parent_path(), ec))
        throw SaveFileError("Cannot create the save folder " + path.parent_path().string() + ": " + ec.message(),
                            ec.value());
    std::string error;
    int errnum = 0;
    if (!writeFileAtomically(path, stored.data(), stored.size(), error, &errnum)) throw SaveFileError(error, errnum);
}

}  // namespace

// Both locations use the normal form of a name, so "slot/a/../x" and "slot/x" are one save.
std::string storeKey(const std::string& name) {
    // The prefix sets saves apart from other keys in the same store: "slot//x" becomes
    // "savefile:slot/x".
    return "savefile:" + fs::path(name).lexically_normal().generic_string();
}

// Does not check the name. Callers must do so first, since joining an absolute path would discard
// the folder altogether.
fs::path filePath(const std::string& name, const Settings& settings) {
    return (settings.folder.empty() ? engine::Paths::dataDir() : settings.folder) / fs::path(name).lexically_normal();
}

// At the file location only a regular file counts as a save, and an error while looking it up
// reads as false.
bool exists(const std::string& name, const Settings& settings) {
    if (!validName(name)) return false;
    if (settings.location == Location::SettingsStore) return storeOf(settings).hasKey(storeKey(name));
    std::error_code ec;
    return fs::is_regular_file(filePath(name, settings), ec);
}

std::string loadText(const std::string& name, const Settings& settings) {
    // Both checks run before storage is read, so a missing password is reported as such and not as
    // a damaged save.
    checkName(name);
    checkPassword(name, settings);
    std::string stored = readStored(name, settings);
    if (!settings.encrypt) return stored;
    std::optional<std::string> plain = open(stored, settings.password);
    if (!plain)
        throw SaveFileError("the save \"" + name +
                            "\" cannot be decrypted: it is damaged, was tampered with or was saved under another "
                            "password");
    // *plain is not a plain local variable, so without the move the text would be copied.
    return std::move(*plain);
}

void saveText(const std::string& text, const std::string& name, const Settings& settings) {
    checkName(name);
    checkPassword(name, settings);
    // Sealing finishes before writeStored starts, so a crypto failure throws while the previous
    // copy is still untouched.
    writeStored(settings.encrypt ? seal(text, settings.password) : text, name, settings);
}

bool deleteSave(const std::string& name, const Settings& settings) {
    // Beyond bad names, this keeps folders out: fs::remove would also delete an empty folder.
    if (!exists(name, settings)) return false;
    if (settings.location == Location::SettingsStore) return storeOf(settings).deleteKey(storeKey(name));
    std::error_code ec;
    return fs::remove(filePath(name, settings), ec);
}

}  // namespace sdk::savefile

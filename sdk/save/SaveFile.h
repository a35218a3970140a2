// The save-file library: a text kept under a name, optionally encrypted with its own
// password, in the engine's settings store (the default) or as a file in the writable
// folder. The game reaches it through the XML serializer.
//
//     exists(name, settings)            is a save there?
//     loadText(name, settings)          the text (decrypted); throws SaveFileError
//     saveText(text, name, settings)    stores it (encrypted); throws SaveFileError
//     deleteSave(name, settings)        removes it
//
// Writes are atomic: one committed transaction in the settings store; for files a
// temporary file, fsync, rename and fsync of the folder. A failed write leaves the previous
// copy as it was and throws a SaveFileError that names the cause (with the OS's errno when
// the disk refused it). Save files and their folders are the owner's alone. With encryption off the text is stored verbatim, so a load with
// encryption off reads back exactly what is stored (used to keep copies of unreadable
// saves).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {
class SettingsStore;
}

namespace sdk::savefile {

enum class Location { SettingsStore, File };

struct Settings {
    bool encrypt = false;
    std::string password;
    Location location = Location::SettingsStore;
    // File location: the folder of the files; empty = the writable folder.
    std::filesystem::path folder;
    // Settings-store location: the store; none = the shared store.
    engine::SettingsStore* store = nullptr;
};

class SaveFileError : public std::runtime_error {
public:
    // errnum: the OS's errno when the disk refused the write or the read, 0 otherwise.
    explicit SaveFileError(const std::string& what, int errnum = 0) : std::runtime_error(what), _errnum(errnum) {}
    int errnum() const { return _errnum; }

private:
    int _errnum;
};

bool exists(const std::string& name, const Settings& settings = {});
std::string loadText(const std::string& name, const Settings& settings = {});
void saveText(const std::string& text, const std::string& name, const Settings& settings = {});
// True when a save was there and is gone.
bool deleteSave(const std::string& name, const Settings& settings = {});

// The settings key a save is kept under in the settings store.
std::string storeKey(const std::string& name);
// The file a save is kept in at the file location.
std::filesystem::path filePath(const std::string& name, const Settings& settings);

}  // namespace sdk::savefile

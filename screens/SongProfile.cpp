// Reading the song list file into profiles; see SongProfile.h.
#include "screens/SongProfile.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/store/Json.h"
#include "engine/core/SystemClock.h"
#include "songimport/UserSongs.h"

namespace {

using engine::json::Json;

// Logs the message and keeps it for the caller, but stops nothing: each caller decides whether to
// return or go on with the next entry.
void fail(SongListReadResult& result, std::string message) {
    engine::Log::error(message);
    result.errors.push_back(std::move(message));
}

// A missing or null difficulty means Easy, while one that is present but not understood gives
// nullopt, and readEntry then refuses the whole entry.
std::optional<Quillon::Data::Difficulty> readDifficulty(const Json& entry) {
    const auto it = entry.find("difficulty");
    if (it == entry.end() || it->is_null()) return Quillon::Data::Difficulty::Easy;
    if (it->is_string()) return Quillon::Data::difficultyFromName(it->get<std::string>());
    if (it->is_number_integer()) {
        const auto v = it->get<long long>();
        // Checked while still a long long, so a huge number is refused instead of being cut down
        // to a valid difficulty.
        if (v >= 0 && v < static_cast<int>(Quillon::Data::Difficulty::NUM_TYPE))
            return static_cast<Quillon::Data::Difficulty>(v);
    }
    return std::nullopt;
}

// One entry, or none with the reason in `why`.
SongProfilePtr readEntry(const Json& entry, std::string& why) {
    if (!entry.is_object()) { why = "is not an object"; return nullptr; }
    auto song = std::make_shared<SongProfile>();
    if (!engine::json::read(entry, "fileName", song->fileName) || song->fileName.empty()) {
        why = "has no fileName";
        return nullptr;
    }
    // A base name only: the game puts it beside its own folders, never elsewhere.
    if (song->fileName.find('/') != std::string::npos || song->fileName.find('\\') != std::string::npos ||
        song->fileName == "." || song->fileName == "..") {
        why = "has a fileName that is not a plain base name: '" + song->fileName + "'";
        return nullptr;
    }
    // A missing or empty name is no reason to refuse the song; it is listed under its fileName.
    if (!engine::json::read(entry, "name", song->name) || song->name.empty()) song->name = song->fileName;
    // A song that does not state canPlay counts as not playable.
    song->canPlay = engine::json::get(entry, "canPlay", false);
    const auto difficulty = readDifficulty(entry);
    if (!difficulty) { why = "has an unknown difficulty"; return nullptr; }
    song->difficulty = *difficulty;
    return song;
}

}  // namespace

SongListReadResult parseSongProfiles(std::string_view jsonText, const std::string& what) {
    SongListReadResult result;
    std::string why;
    std::optional<Json> parsed = engine::json::parseBounded(jsonText, engine::json::kDocument_bytes, why);
    if (!parsed) {
        fail(result, "Song list " + what + " is not valid JSON (" + why + "); no songs to show");
        return result;
    }
    const Json root = std::move(*parsed);
    if (!root.is_array()) {
        fail(result, "Song list " + what + " is not a list of songs; no songs to show");
        return result;
    }
    // A refused entry costs only itself; the songs after it are still read.
    for (size_t i = 0; i < root.size(); ++i) {
        std::string why;
        SongProfilePtr song = readEntry(root[i], why);
        if (!song) {
            fail(result, "Song list " + what + ": entry " + std::to_string(i) + " " + why + "; left out");
            continue;
        }
        // Counts the songs kept, not the entries in the file: if entry 1 of 0 to 2 is refused,
        // entry 2 gets stateID 1. The error text uses the file's own index i.
        song->stateID = static_cast<int>(result.songs.size());
        // The position doubles as the default, so an entry without a stateID raises no warning.
        const int written = engine::json::get(root[i], "stateID", song->stateID);
        if (written != song->stateID)
            engine::Log::warning("Song list " + what + ": '" + song->fileName + "' says stateID " +
                                 std::to_string(written) + " but stands at " + std::to_string(song->stateID) +
                                 "; its position counts");
        result.songs.push_back(std::move(song));
    }
    return result;
}

SongListReadResult readSongProfiles(const std::filesystem::path& file) {
    // Binary, so the parser gets the bytes as stored, with no line ending translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        SongListReadResult result;
        fail(result, "Song list " + file.string() + " cannot be read; no songs to show");
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseSongProfiles(text.str(), file.string());
}

SongListReadResult readPackagedSongProfiles() { return readSongProfiles(engine::Paths::asset("songs.json")); }

// A packaged song uses its stateID. A player's song has one that shifts when a song before it is
// removed, so its seed is an FNV-1a hash of the fileName, which stays the same wherever the song
// stands.
int SongProfile::stageSeed() const {
    if (!isPlayerSong()) return stateID;
    uint32_t hash = 2166136261u;
    // Unsigned matters: a signed char above 127 would be sign-extended and flip the upper bits of
    // the hash too, giving other seeds on other platforms.
    for (unsigned char c : fileName) {
        hash ^= c;
        hash *= 16777619u;
    }
    // Drops the top bit so that the seed is never negative as an int.
    return static_cast<int>(hash & 0x7FFFFFFFu);
}

namespace {

// Names the kept copy of a damaged list of the player's songs.
std::string damagedListStamp() {
    const std::tm now = engine::SystemClock::calendarTime();
    char stamp[32];
    // Digits and a hyphen only, so it can be part of a file name. The 15 characters and the
    // terminator fit the buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    return stamp;
}

}  // namespace

// Returns an empty string on success, otherwise a text to show the player. Standard exceptions
// from the removal become such a text too and do not reach the caller.
std::string removePlayerSongFiles(const SongProfile& song) {
    if (!song.isPlayerSong()) return song.name + " came with the game and cannot be removed";
    try {
        if (!songimport::removeUserSong({engine::Paths::dataDir()}, song.fileName, damagedListStamp()))
            return song.name + " is no longer in your songs";
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

namespace {

// The list file's size and time of change ("" when there is none), as last read.
std::string listStamp() {
    std::error_code ec;
    const std::filesystem::path file = songimport::UserSongPaths{engine::Paths::dataDir()}.listFile();
    // The error_code overloads report a missing file through ec instead of throwing, and a file
    // that vanishes before the next call is handled the same way.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return {};
    const auto time = std::filesystem::last_write_time(file, ec);
    if (ec) return {};
    // As a long long: the web build's clock counts in a 128-bit type that to_string does not take.
    return std::to_string(size) + "@" + std::to_string(static_cast<long long>(time.time_since_epoch().count()));
}

// Set by readPlayerSongProfiles alone; calling readPlayerSongProfilesIn directly leaves it as it
// was.
std::string g_listReadStamp;

}  // namespace

SongListReadResult readPlayerSongProfiles(int first_state_id) {
    // Taken before the read: if the file changes during it, the stamps differ afterwards and the
    // change is noticed. Taken after, it would hide that change.
    g_listReadStamp = listStamp();
    return readPlayerSongProfilesIn(engine::Paths::dataDir(), first_state_id, true);
}

// Compares without updating, so it keeps answering true until readPlayerSongProfiles runs again or
// the file matches the old stamp.
bool playerSongListChangedSinceRead() { return listStamp() != g_listReadStamp; }

SongListReadResult readPlayerSongProfilesIn(const std::filesystem::path& dataDir, int first_state_id,
                                            bool putDamagedAside) {
    SongListReadResult result;
    songimport::UserSongListRead list =
        songimport::readUserSongList({dataDir}, damagedListStamp(), putDamagedAside);
    // An error does not end the read: whatever songs came with it are still listed.
    if (!list.error.empty()) fail(result, list.error);
    for (const songimport::UserSong& entry : list.songs) {
        auto song = std::make_shared<SongProfile>();
        song->fileName = entry.fileName;
        song->name = entry.name;
        song->artist = entry.artist;
        song->canPlay = true;  // the player's own songs are free
        // More lenient than the packaged list: an unknown difficulty name becomes Easy and the
        // song stays.
        song->difficulty = Quillon::Data::difficultyFromName(entry.difficulty).value_or(Quillon::Data::Difficulty::Easy);
        song->location = SongLocation::PlayerSongs;
        // Continues the numbering of the songs before it: with a first_state_id of 12, the
        // player's songs get 12, 13 and so on.
        song->stateID = first_state_id + static_cast<int>(result.songs.size());
        result.songs.push_back(std::move(song));
    }
    return result;
}

SongListReadResult readAllSongProfiles() {
    SongListReadResult all = readPackagedSongProfiles();
    // Starting at the number of packaged songs kept makes each stateID equal the song's index in
    // the joined list, so the packaged songs must be read and placed first.
    SongListReadResult own = readPlayerSongProfiles(static_cast<int>(all.songs.size()));
    for (auto& song : own.songs) all.songs.push_back(std::move(song));
    for (auto& error : own.errors) all.errors.push_back(std::move(error));
    return all;
}

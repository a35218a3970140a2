// The player's song list file and files; see UserSongs.h.
#include "songimport/UserSongs.h"

#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <system_error>

#include "content/CryptoHelper.h"
#include "content/NoteData.h"
#include "content/NoteGeneration.h"
#include "engine/audio/AudioClip.h"
#include "engine/platform/DiskProblem.h"
#include "engine/platform/Paths.h"
#include "engine/store/Json.h"
#include "sdk/save/AtomicFile.h"
#include "songimport/MusicFile.h"
#include "songimport/MusicTags.h"

namespace songimport {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The name read from the list becomes part of the chart and music paths, so a separator, "." or
// ".." is refused to keep it a single name in the songs folder. The limit of 80 counts bytes, and
// bytes above 0x7F pass, so accented names are accepted.
bool isPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 80 || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
    return true;
}

}  // namespace

// Works in two passes: unwanted characters become spaces, then runs of spaces shrink to one and
// the ends are trimmed. " AC/DC:  Live " gives "AC DC Live".
std::string cleanSongName(const std::string& raw) {
    std::string spaced;
    // The bytes are taken as unsigned because a signed char would make every UTF-8 byte above 0x7F
    // negative, hence below 0x20, and blank it.
    for (unsigned char c : validUtf8(raw)) {
        const bool bad = c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                                      std::string_view::npos;
        spaced += bad ? ' ' : static_cast<char>(c);
    }
    std::string out;
    for (char c : spaced) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // At most 60 bytes, cut before a UTF-8 continuation byte so no character is split.
    if (out.size() > 60) {
        // If a three-byte character fills bytes 59 to 61, out[60] is a continuation byte and
        // out[59] its lead byte, so the cut moves to 59 and drops the whole character.
        size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        // The cut can fall right after a space, so the end is trimmed once more.
        out.resize(cut);
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    // The result is never empty, so callers for which an empty text means "none" must test for
    // that before calling.
    return out.empty() ? "My song" : out;
}

std::string writeFailure(const fs::path& path, int errnum, const std::string& detail) {
    const engine::DiskProblem problem{errnum, detail};
    return problem.forPlayer() + ": cannot write " + path.string() + " (" + detail + ")";
}

void writeFileAtomically(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // The folder error is not looked at here: if the folder is not there, the write below fails
    // and its reason is the one reported.
    std::error_code ec;
    engine::Paths::createPrivateFolders(path.parent_path(), ec);
    std::string error;
    int errnum = 0;
    if (!sdk::writeFileAtomically(path, bytes.data(), bytes.size(), error, &errnum))
        throw ImportError(writeFailure(path, errnum, error));
}

// Either the constructor returns with the lock taken or it throws, so code that has a
// UserSongListLock object can count on holding the list.
UserSongListLock::UserSongListLock(const UserSongPaths& paths) {
    std::error_code ec;
    engine::Paths::createPrivateFolders(paths.dataDir, ec);
    int errnum = 0;
    if (_lock.take(paths.lockFile(), kWait_sec, errnum)) return;
    // EWOULDBLOCK means somebody else still had the lock when the wait ran out, which trying again
    // can cure; other errors are reported with the system's own text.
    if (errnum == EWOULDBLOCK)
        throw ImportError("Your song list " + paths.listFile().string() + " is busy: another import has held it for over " +
                          std::to_string(static_cast<int>(kWait_sec)) + " seconds; try again");
    throw ImportError("Your song list cannot be locked (" + paths.lockFile().string() + ": " + std::strerror(errnum) + ")");
}

namespace {
// Takes no lock itself. With putAside true it may rename and rewrite the list, so the caller must
// already hold UserSongListLock.
UserSongListRead readListUnlocked(const UserSongPaths& paths, const std::string& stamp, bool putAside);
}  // namespace

UserSongListRead readUserSongList(const UserSongPaths& paths, const std::string& stamp, bool putAside) {
    // A plain read goes without the lock: the list is replaced whole by a rename, so a reader
    // finds the old list or the new one, not a mixture.
    if (!putAside) return readListUnlocked(paths, stamp, false);
    // Putting a damaged list aside writes the list: under the lock, like every change.
    std::error_code ec;
    // With no list there is nothing to put aside, so neither the lock nor the data folder is
    // created just for reading.
    if (!fs::exists(paths.listFile(), ec)) return {};
    const UserSongListLock lock(paths);
    return readListUnlocked(paths, stamp, true);
}

UserSongListRead updateUserSongList(const UserSongPaths& paths, const std::string& stamp,
                                    const std::function<bool(std::vector<UserSong>&)>& change) {
    // The lock spans read, change and write, so two imports running together cannot each start
    // from the same old list and drop the other's song.
    const UserSongListLock lock(paths);
    UserSongListRead list = readListUnlocked(paths, stamp, true);
    std::vector<UserSong> songs = list.songs;
    // change works on a copy and returns whether the list needs writing. A list found damaged is
    // written even when change returns false. If the write throws, the caller gets no list back.
    if (change(songs) || !list.error.empty()) writeUserSongList(paths, songs);
    list.songs = std::move(songs);
    return list;
}

namespace {

UserSongListRead readListUnlocked(const UserSongPaths& paths, const std::string& stamp, bool putAside) {
    UserSongListRead result;
    const fs::path file = paths.listFile();
    std::error_code missing;
    // symlink_status does not follow links, so a link pointing nowhere goes on to be reported as a
    // damaged list instead of passing for a player without songs.
    if (!fs::exists(fs::symlink_status(file, missing))) return result;  // no songs of the player's yet
    std::string text, why;
    std::optional<json> parsed;
    if (engine::json::readText(file, engine::json::kDocument_bytes, text, why))
        parsed = engine::json::parseBounded(text, engine::json::kDocument_bytes, why);
    // Static so that root always has an object to refer to without copying the parsed document.
    // Its null value is not examined, as !parsed is tested first.
    static const json kNothing;
    const json& root = parsed ? *parsed : kNothing;
    std::vector<std::string> problems;
    // A file that could not be read also ends here, with the reason in why, since parsed stays
    // empty in both cases.
    if (!parsed) problems.push_back("is not valid JSON (" + why + ")");
    else if (!root.is_array()) problems.push_back("is not a list of songs");
    else {
        // Entries are judged one by one: a bad one is noted by its zero-based index and skipped,
        // and the rest are still returned.
        for (size_t i = 0; i < root.size(); ++i) {
            const json& e = root[i];
            UserSong song;
            // The order of the tests matters: on a const json, [] with a missing key is undefined
            // behaviour, so contains must come first.
            if (!e.is_object() || !e.contains("fileName") || !e["fileName"].is_string() ||
                !isPlainFileName(e["fileName"].get<std::string>())) {
                problems.push_back("entry " + std::to_string(i) + " has no usable fileName");
                continue;
            }
            song.fileName = e["fileName"];
            // A name that is not text is a damaged entry, not a lost song: it keeps its file name.
            const auto name = e.find("name");
            if (name != e.end() && !name->is_string())
                problems.push_back("entry " + std::to_string(i) + " has a name that is not text");
            // A missing name is not damage and quietly falls back to the file name.
            song.name = cleanSongName(name != e.end() && name->is_string() ? name->get<std::string>() : song.fileName);
            // Empty text is tested before cleaning, because cleanSongName would turn it into "My
            // song".
            if (e.contains("artist") && e["artist"].is_string() && !e["artist"].get<std::string>().empty())
                song.artist = cleanSongName(e["artist"].get<std::string>());
            // A missing or unknown difficulty leaves the default of UserSong and is not counted as
            // damage.
            if (e.contains("difficulty") && e["difficulty"].is_string()) {
                // Kept by its canonical name whatever case the list wrote it in.
                const auto d = Quillon::Data::difficultyFromName(e["difficulty"].get<std::string>());
                if (d) song.difficulty = std::string(Quillon::Data::difficultyName(*d));
            }
            // These fields are extras: a wrong type gives "" or 0 and does not make the list
            // damaged.
            song.source = e.contains("source") && e["source"].is_string() ? e["source"].get<std::string>() : "";
            song.bpm = e.contains("bpm") && e["bpm"].is_number() ? e["bpm"].get<double>() : 0;
            song.length_sec = e.contains("lengthSec") && e["lengthSec"].is_number() ? e["lengthSec"].get<double>() : 0;
            bool duplicate = false;
            // fileName identifies a song, so the first entry wins. If entries 0 and 2 both say
            // user_ab, the second is dropped and reported as "entry 2 repeats user_ab".
            for (const UserSong& s : result.songs) duplicate = duplicate || s.fileName == song.fileName;
            if (duplicate) {
                problems.push_back("entry " + std::to_string(i) + " repeats " + song.fileName);
                continue;
            }
            result.songs.push_back(std::move(song));
        }
    }
    if (problems.empty()) return result;
    std::string what;
    for (const std::string& p : problems) what += (what.empty() ? "" : ", ") + p;
    // Without putAside the file stays untouched, and the caller gets both the error and the songs
    // that could be read.
    if (!putAside) {
        result.error = "Your song list " + file.string() + " is damaged (" + what + ")";
        return result;
    }
    // Put the damaged list aside before anything can write a new one over it.
    result.keptAs = file.string() + ".damaged-" + stamp;
    std::error_code ec;
    fs::rename(file, result.keptAs, ec);
    // This text uses keptAs and so must be built before the next line clears it. An empty keptAs
    // tells the caller that no copy was made.
    std::string kept = ec ? " (it could not be put aside: " + ec.message() + ")" : "; kept as " + result.keptAs.string();
    if (ec) result.keptAs.clear();
    // The entries that could be read stay the player's list, so the next start shows them too.
    if (!ec) {
        // A failed rewrite is added to the message instead of thrown, so the caller still receives
        // the songs that were read.
        try {
            writeUserSongList(paths, result.songs);
        } catch (const ImportError& e) {
            kept += "; " + std::string(e.what());
        }
    }
    result.error = "Your song list " + file.string() + " is damaged (" + what + ")" + kept;
    return result;
}

}  // namespace

// Replaces the whole list, so songs must hold every entry to be kept, and the caller must hold the
// lock from reading until here. The keys must match those readListUnlocked looks for.
void writeUserSongList(const UserSongPaths& paths, const std::vector<UserSong>& songs) {
    json list = json::array();
    for (const UserSong& s : songs)
    {
        json entry = {{"fileName", s.fileName}, {"name", s.name}, {"difficulty", s.difficulty}, {"source", s.source},
                      {"bpm", s.bpm}, {"lengthSec", s.length_sec}};
        if (!s.artist.empty()) entry["artist"] = s.artist;
        list.push_back(std::move(entry));
    }
    // dump throws on text that is not valid UTF-8, so names must not end in half a character; see
    // the cut in cleanSongName.
    const std::string text = list.dump(2) + "\n";
    writeFileAtomically(paths.listFile(), std::vector<uint8_t>(text.begin(), text.end()));
}

// The entry goes first and the files after it. If the list cannot be written, the exception leaves
// both files in place, and a name that is not listed deletes nothing.
bool removeUserSong(const UserSongPaths& paths, const std::string& fileName, const std::string& stamp) {
    bool found = false;
    updateUserSongList(paths, stamp, [&](std::vector<UserSong>& songs) {
        const auto gone = std::remove_if(songs.begin(), songs.end(), [&](const UserSong& s) { return s.fileName == fileName; });
        // Noted before erase, which invalidates gone. Returned from the change, it also spares a
        // rewrite when nothing matched.
        found = gone != songs.end();
        songs.erase(gone, songs.end());
        return found;
    });
    if (!found) return false;
    std::error_code ec;
    fs::remove(paths.chartFile(fileName), ec);
    fs::remove(paths.musicFile(fileName), ec);
    return true;
}

}  // namespace songimport

// ---- tidying at start ---------------------------------------------------------------------------

namespace songimport {
namespace {

// 16 << 20 is 16,777,216 bytes (16 MiB), checked before the chart is read into memory as a whole.
constexpr uintmax_t kLargestChartBytes = 16u << 20;

// rfind with position 0 tests only the start of the name. The prefix must stay in step with the
// ".damaged-" name readListUnlocked gives the copy.
bool isDamagedListCopy(const std::string& name) { return name.rfind("user_songs.json.damaged-", 0) == 0; }

// Why a song's two files cannot be listed as they are, or "" when both are whole: the chart
// decrypts and gives targets, the music reads to its end, and its length is one a song may have.
std::string whyNotWhole(const UserSongPaths& paths, const std::string& fileName, double& length_sec) {
    // The checks run from cheap to costly: presence, size, decrypting and generating notes, then
    // the music. length_sec is meaningful only when the answer is "".
    std::error_code ec;
    const fs::path chart = paths.chartFile(fileName), music = paths.musicFile(fileName);
    if (!fs::is_regular_file(chart, ec)) return "its chart " + chart.filename().string() + " is missing";
    if (!fs::is_regular_file(music, ec)) return "its music " + music.filename().string() + " is missing";
    const uintmax_t size = fs::file_size(chart, ec);
    if (ec || size == 0 || size > kLargestChartBytes) return "its chart is empty or too big";
    std::ifstream in(chart, std::ios::binary);
    std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t notes = 0;
    // Trouble arrives in two ways, as an exception or through the error callback, and both become
    // a reason. The callbacks fill locals that are read straight after the call, so GenerateNotes
    // must have finished when it returns. Only the Easy notes are counted.
    try {
        const std::vector<uint8_t> midi = Quillon::Content::CryptoHelper::DeCryptContentFile(packed);
        std::optional<std::string> error;
        Quillon::Data::ContentNoteGenerator().GenerateNotes(
            std::span<const uint8_t>(midi), Quillon::Data::Difficulty::Easy, nullptr,
            [&](const Quillon::Data::NoteList& list) { notes = list.size(); },
            [&](const std::string& message) { error = message; });
        if (error) return "its chart cannot be read (" + *error + ")";
    } catch (const std::exception& e) {
        return std::string("its chart cannot be read (") + e.what() + ")";
    }
    if (notes == 0) return "its chart has no notes";
    const engine::ClipResult clip = engine::AudioClip::loadFile(music, engine::AudioLoad::LengthOnly);
    if (!clip) return "its music cannot be read (" + clip.error + ")";
    length_sec = clip.clip->length();
    // The same bounds as kShortestSongSec and kLongestSongSec, 20 and 1200 seconds, both allowed;
    // change them together.
    if (length_sec < 20.0 || length_sec > 20.0 * 60.0) return "its music is not a song's length";
    return {};
}

// Temporary files of the import's own: "<x>.tmp" of older versions' writer and the staging copy of
// an encoded file, ".import-<pid>-<fileName>.mp3" (".import-<fileName>.mp3" before the pid was in
// the name). Without a pid only older versions made them: stale once the list's lock is held.
bool staleImportTemporary(const std::string& name) {
    if (name.rfind(".import-", 0) == 0) {
        const std::string rest = name.substr(8);
        const size_t dash = rest.find('-');
        // The part before the first dash is a pid only if it is all digits.
        // ".import-4321-user_ab.mp3" leaves "4321-user_ab.mp3", where the dash and the first
        // non-digit are both at 4, so process 4321 is asked about and a running import keeps its
        // file.
        if (dash != std::string::npos && dash > 0 && rest.find_first_not_of("0123456789") == dash)
            return sdk::processGone(std::strtol(rest.c_str(), nullptr, 10));
        return true;
    }
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

}  // namespace

TidyReport tidyUserSongs(const UserSongPaths& paths, const std::string& stamp) {
    TidyReport report;
    std::error_code ec;
    if (!fs::is_directory(paths.dataDir, ec)) return report;
    // Held to the end, so no import can add its entry between the reading of the list here and its
    // rewriting below.
    const UserSongListLock lock(paths);
    bool damagedListKept = false;
    for (fs::directory_iterator it(paths.dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isDamagedListCopy(name)) damagedListKept = true;
        if (name == "user_songs.json.tmp" && ::unlink(it->path().c_str()) == 0) report.removed.push_back(it->path().string());
    }
    std::vector<std::string> unlisted;
    // Read only: a damaged list is put aside by the song list's own read, which names the damage
    // on the song list; until then its songs are not listed again from here.
    const UserSongListRead list = readListUnlocked(paths, stamp, false);
    if (!list.error.empty()) damagedListKept = true;
    size_t seen = 0;
    // The counter bounds the work at start to 99,999 entries. A missing or unreadable folder sets
    // ec and ends the loop without an exception.
    for (fs::directory_iterator it(paths.songsDir(), ec), end; !ec && it != end && ++seen < 100000; it.increment(ec)) {
        std::error_code kind;
        // is_regular_file follows links, so links need their own test to be passed over.
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        const std::string name = it->path().filename().string();
        if (staleImportTemporary(name)) {
            if (::unlink(it->path().c_str()) == 0) report.removed.push_back(it->path().string());
            continue;
        }
        const fs::path p(name);
        const std::string stem = p.stem().string(), ext = p.extension().string();
        if ((ext != ".bin" && ext != ".mp3") || stem.rfind("user_", 0) != 0) continue;
        bool listed = false;
        for (const UserSong& s : list.songs) listed = listed || s.fileName == stem;
        // A song's chart and music share one stem, so user_ab.bin and user_ab.mp3 must give a
        // single user_ab.
        if (!listed && std::find(unlisted.begin(), unlisted.end(), stem) == unlisted.end()) unlisted.push_back(stem);
    }
    // Directory order is unspecified; sorting gives the report and the new entries a steady order.
    std::sort(unlisted.begin(), unlisted.end());
    std::vector<UserSong> found;
    for (const std::string& fileName : unlisted) {
        // The old entry, with the player's own title, may still be in the damaged list or its
        // copy. A copy blocks relisting for as long as it lies in the data folder.
        if (damagedListKept) {
            report.left.push_back(fileName + ": not in your song list, and a damaged list that may hold it was set aside");
            continue;
        }
        double length_sec = 0;
        if (const std::string why = whyNotWhole(paths, fileName, length_sec); !why.empty()) {
            report.left.push_back(fileName + ": not in your song list, and " + why);
            continue;
        }
        UserSong song;
        song.fileName = fileName;
        // Its music's own tags name it when they can; the list's entry, with the name it was given, is gone.
        const MusicTags tags = readMusicTags(paths.musicFile(fileName).string());
        // Position 5 skips "user_", which the filter above guarantees, so substr cannot throw.
        // user_1a2b3c4d becomes "Recovered song 1a2b3c".
        song.name = tags.title.empty() ? "Recovered song " + fileName.substr(5, 6) : tags.title;
        song.artist = tags.artist;
        // Rounded to tenths: 183.47 becomes 1834.7, then 1835, then 183.5.
        song.length_sec = std::round(length_sec * 10) / 10;
        found.push_back(song);
        report.relisted.push_back(fileName);
    }
    // Songs are found only when the list read without damage, so list.songs is complete and
    // rewriting it loses no entry. The write is called directly because the lock is already held.
    if (!found.empty()) {
        std::vector<UserSong> songs = list.songs;
        songs.insert(songs.end(), found.begin(), found.end());
        writeUserSongList(paths, songs);
    }
    return report;
}

}  // namespace songimport

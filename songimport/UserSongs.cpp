// The player's song list file and files; see UserSongs.h.
#include "songimport/UserSongs.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

#include "songimport/MusicFile.h"

namespace songimport {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 80 || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
    return true;
}

}  // namespace

std::string cleanSongName(const std::string& raw) {
    std::string spaced;
    for (unsigned char c : raw) {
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
        size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out.empty() ? "My song" : out;
}

void writeFileAtomically(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const fs::path temp = path.string() + ".tmp";
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            throw ImportError("cannot write " + path.string());
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw ImportError("cannot write " + path.string() + ": " + ec.message());
    }
}

UserSongListRead readUserSongList(const UserSongPaths& paths, const std::string& stamp, bool putAside) {
    UserSongListRead result;
    const fs::path file = paths.listFile();
    std::ifstream in(file, std::ios::binary);
    if (!in) return result;  // no songs of the player's yet
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    const json root = json::parse(text.str(), nullptr, false);
    std::vector<std::string> problems;
    if (root.is_discarded()) problems.push_back("is not valid JSON");
    else if (!root.is_array()) problems.push_back("is not a list of songs");
    else {
        for (size_t i = 0; i < root.size(); ++i) {
            const json& e = root[i];
            UserSong song;
            if (!e.is_object() || !e.contains("fileName") || !e["fileName"].is_string() ||
                !isPlainFileName(e["fileName"].get<std::string>())) {
                problems.push_back("entry " + std::to_string(i) + " has no usable fileName");
                continue;
            }
            song.fileName = e["fileName"];
            song.name = cleanSongName(e.value("name", song.fileName));
            if (e.contains("artist") && e["artist"].is_string() && !e["artist"].get<std::string>().empty())
                song.artist = cleanSongName(e["artist"].get<std::string>());
            if (e.contains("difficulty") && e["difficulty"].is_string()) song.difficulty = e["difficulty"];
            song.source = e.contains("source") && e["source"].is_string() ? e["source"].get<std::string>() : "";
            song.bpm = e.contains("bpm") && e["bpm"].is_number() ? e["bpm"].get<double>() : 0;
            song.length_sec = e.contains("lengthSec") && e["lengthSec"].is_number() ? e["lengthSec"].get<double>() : 0;
            bool duplicate = false;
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
    if (!putAside) {
        result.error = "Your song list " + file.string() + " is damaged (" + what + ")";
        return result;
    }
    // Put the damaged list aside before anything can write a new one over it.
    result.keptAs = file.string() + ".damaged-" + stamp;
    std::error_code ec;
    fs::rename(file, result.keptAs, ec);
    std::string kept = ec ? " (it could not be put aside: " + ec.message() + ")" : "; kept as " + result.keptAs.string();
    if (ec) result.keptAs.clear();
    // The entries that could be read stay the player's list, so the next start shows them too.
    if (!ec) {
        try {
            writeUserSongList(paths, result.songs);
        } catch (const ImportError& e) {
            kept += "; " + std::string(e.what());
        }
    }
    result.error = "Your song list " + file.string() + " is damaged (" + what + ")" + kept;
    return result;
}

void writeUserSongList(const UserSongPaths& paths, const std::vector<UserSong>& songs) {
    json list = json::array();
    for (const UserSong& s : songs)
    {
        json entry = {{"fileName", s.fileName}, {"name", s.name}, {"difficulty", s.difficulty}, {"source", s.source},
                      {"bpm", s.bpm}, {"lengthSec", s.length_sec}};
        if (!s.artist.empty()) entry["artist"] = s.artist;
        list.push_back(std::move(entry));
    }
    const std::string text = list.dump(2) + "\n";
    writeFileAtomically(paths.listFile(), std::vector<uint8_t>(text.begin(), text.end()));
}

bool removeUserSong(const UserSongPaths& paths, const std::string& fileName, const std::string& stamp) {
    UserSongListRead list = readUserSongList(paths, stamp);
    std::vector<UserSong> kept;
    bool found = false;
    for (UserSong& s : list.songs) {
        if (s.fileName == fileName) found = true;
        else kept.push_back(std::move(s));
    }
    if (!found) return false;
    writeUserSongList(paths, kept);
    std::error_code ec;
    fs::remove(paths.chartFile(fileName), ec);
    fs::remove(paths.musicFile(fileName), ec);
    return true;
}

}  // namespace songimport

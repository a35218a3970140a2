// The import pipeline; see SongImport.h.
#include "songimport/SongImport.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "content/ContentErrors.h"
#include "sdk/save/AtomicFile.h"
#include "content/CryptoHelper.h"
#include "content/NoteGeneration.h"
#include "engine/platform/Paths.h"
#include "songimport/AubioLibrary.h"
#include "songimport/BeatAnalysis.h"
#include "songimport/ChartMidi.h"
#include "songimport/Mp3Encoder.h"
#include "songimport/MusicFile.h"
#include "songimport/MusicTags.h"
#include "songimport/Onsets.h"
#include "songimport/ScoreMelody.h"

namespace songimport {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Quillon::Data::Difficulty;

// Below this peak a file is silence (or hiss) as far as a player can tell.
constexpr double kSilentPeakDb = -60.0;
// Fewer attacks than this per minute, or fewer than this many in all, is no beat to play to.
constexpr double kLeastOnsetsPerMinute = 12;
// This count decides for songs up to 40 s, where the rate asks for 8 or fewer: at 20 s it would
// accept 4.
constexpr size_t kLeastOnsets = 8;

// Loads the whole file into memory. A failure to open and a failure while reading give different
// messages; an empty file is no error here and returns no bytes.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError(path + " cannot be opened: " + std::error_code(errno, std::generic_category()).message());
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ImportError(path + " cannot be read");
    return bytes;
}

// The SHA-256 of the files one after another, read in blocks (a song's file is never held whole).
std::string sha256Hex(const std::vector<std::string>& files) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::vector<char> block(1 << 16);
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            EVP_MD_CTX_free(ctx);
            throw ImportError(path + " cannot be opened: " + std::error_code(errno, std::generic_category()).message());
        }
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            EVP_DigestUpdate(ctx, block.data(), static_cast<size_t>(in.gcount()));
        if (in.bad()) {
            EVP_MD_CTX_free(ctx);
            throw ImportError(path + " cannot be read");
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string stemOf(const std::string& path) { return fs::path(path).stem().string(); }

// The lane-0 note times of one difficulty of a plain chart MIDI, as the game generates them.
std::vector<double> laneZeroTimes(const Bytes& midi, Difficulty difficulty, const std::string& what) {
    // Both callbacks write to locals that are read right after the call, so this relies on
    // GenerateNotes calling them before it returns. An error is stored and thrown afterwards,
    // outside the generator.
    std::vector<double> times;
    std::optional<std::string> error;
    Quillon::Data::ContentNoteGenerator().GenerateNotes(
        std::span<const uint8_t>(midi), difficulty, nullptr,
        [&](const Quillon::Data::NoteList& notes) {
            for (const auto& n : notes)
                if (n.stringIndex == 0) times.push_back(n.timeAppear);
        },
        [&](const std::string& message) { error = message; });
    if (error) throw ImportError(what + ": " + *error);
    std::sort(times.begin(), times.end());
    return times;
}

// A score is read whole: it must be a plain file, and a small one.
void checkScoreFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) throw ImportError(path + " does not exist");
    if (!fs::is_regular_file(status)) throw ImportError(path + " is not a file (a MIDI score is a .mid file)");
    const uintmax_t size = fs::file_size(path, ec);
    if (size == 0) throw ImportError(path + " is empty (0 bytes)");
    if (size > (16u << 20)) throw ImportError(path + " is too big for a MIDI score (over 16 MB)");
}

// Copies a file into place through the atomic writer, in blocks.
void copyFileAtomically(const std::string& from, const fs::path& to) {
    std::string error;
    int errnum = 0;
    if (!sdk::copyFileAtomically(to, from, error, &errnum)) throw ImportError(writeFailure(to, errnum, error));
}

// Uses the overload that reports through an error code, because it runs in a destructor and in a
// catch block, where a new exception would end the program or replace the first one.
void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Both limits are inclusive: exactly 20 s and exactly 20 minutes pass. Music that gets encoded is
// checked twice, before encoding and after decoding the result.
void checkLength(const std::string& path, double length) {
    if (length <= 0) throw ImportError(path + " holds no audio");
    if (length < kShortestSongSec) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f s", length);
        throw ImportError(path + " lasts " + text + "; a song must last at least 20 seconds");
    }
    if (length > kLongestSongSec) throw ImportError(path + " lasts over 20 minutes; a song may last 20 minutes at most");
}

}  // namespace

std::vector<std::string> musicFilesIn(const std::string& folder) {
    static constexpr std::string_view kExtensions[] = {".mp3", ".ogg", ".oga", ".flac", ".wav"};
    std::vector<std::string> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) throw ImportError(folder + " cannot be read: " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw ImportError(folder + " cannot be read: " + ec.message());
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
        if (std::find(std::begin(kExtensions), std::end(kExtensions), extension) == std::end(kExtensions)) continue;
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        files.push_back(it->path().string());
        if (files.size() > kMostFilesAtOnce)
            throw ImportError(folder + " holds over " + std::to_string(kMostFilesAtOnce) +
                              " music files; import fewer at once (a folder of an album, say)");
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> musicFilesFor(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return musicFilesIn(path);
    return {path};
}

ImportResult importSong(const ImportRequest& request, const ImportProgress& progress) {
    auto report = [&](const char* stage, double f) { if (progress) progress(stage, f); };
    const std::string& path = request.musicPath;

    // ---- read -----------------------------------------------------------------------------------
    report("read", 0.0);
    checkMusicFile(path, kLongestSongSec);
    if (!request.scorePath.empty()) checkScoreFile(request.scorePath);
    std::optional<Bytes> scoreBytes;
    if (!request.scorePath.empty()) scoreBytes = readFile(request.scorePath);
    std::vector<std::string> sourceFiles{path};
    if (scoreBytes) sourceFiles.push_back(request.scorePath);
    const std::string source = sha256Hex(sourceFiles);
    const std::string fileName = "user_" + source.substr(0, 16);

    UserSongListRead list = readUserSongList(request.paths, request.stamp);
    ImportResult result;
    result.listWarning = list.error;
    for (const UserSong& s : list.songs) {
        if (s.source != source && s.fileName != fileName) continue;
        if (fs::exists(request.paths.chartFile(s.fileName)) && fs::exists(request.paths.musicFile(s.fileName))) {
            result.song = s;
            result.alreadyImported = true;
            result.bpm = s.bpm;
            result.length_sec = s.length_sec;
            report("pack", 1.0);
            return result;
        }
    }

    // The beat tracker is loaded (on the first import of the process) before the music is read
    // and encoded, which takes seconds: a game without it says so at once.
    aubioLibrary();

    // The music the game will play: an MP3 as it is; anything else encoded to MP3 first, then
    // decoded again and analysed as the player will hear it (encoding moves sharp attacks a little).
    const bool isMp3 = looksLikeMp3(path);
    std::error_code dirError;
    engine::Paths::createPrivateFolders(request.paths.songsDir(), dirError);
    if (dirError)
        throw ImportError(writeFailure(request.paths.songsDir(), dirError.value(),
                                       "cannot make " + request.paths.songsDir().string() + ": " + dirError.message()));
    // Named by this process, so the next start of the game can tell a copy left by a killed import.
    const fs::path staging =
        request.paths.songsDir() / (".import-" + std::to_string(::getpid()) + "-" + fileName + ".mp3");
    struct StagingCleanup {
        fs::path path;
        ~StagingCleanup() { removeQuietly(path); }
    } cleanup{staging};
    // The music is read as a stream, twice (a measure, then the analysis), so a long song costs no
    // more memory than a short one.
    if (!isMp3) {
        Mp3Encoder encoder;
        const std::unique_ptr<MusicStream> original = openMusicStream(path, kLongestSongSec);
        original->setFrameSink(
            [&encoder](std::span<const float> frames, int channels, long rate) { encoder.add(frames, channels, rate); });
        std::vector<float> block(8192);
        int64_t samples = 0;
        for (size_t n; (n = original->read(block)) > 0;) {
            samples += static_cast<int64_t>(n);
            if (original->announcedSamples() > 0)
                report("read", 0.25 * std::min(1.0, static_cast<double>(samples) / static_cast<double>(original->announcedSamples())));
        }
        checkLength(path, static_cast<double>(samples) / static_cast<double>(original->rate()));
        writeFileAtomically(staging, encoder.finish());
    }
    const std::unique_ptr<MusicStream> music = openMusicStream(isMp3 ? path : staging.string(), kLongestSongSec);
    const MusicMeasure measure = measureMusic(*music, [&](double f) { report("read", (isMp3 ? 0.0 : 0.25) + (isMp3 ? 0.45 : 0.20) * f); });
    const double length = measure.lengthSec();
    checkLength(path, length);
    if (measure.peak_db < kSilentPeakDb) throw ImportError(path + " is silent");

    // ---- analyse --------------------------------------------------------------------------------
    const Analysis analysis = analyseMusic(*music, measure, [&](double f) { report("analyse", 0.45 + 0.40 * f); });
    if (analysis.onsets.size() < kLeastOnsets ||
        static_cast<double>(analysis.onsets.size()) < kLeastOnsetsPerMinute * length / 60.0 || analysis.beat_sec <= 0)
        throw ImportError(path + " has no beat the game can find (too few clear attacks to play to)");

    // ---- chart ----------------------------------------------------------------------------------
    report("chart", 0.85);
    Chart chart;
    if (scoreBytes) {
        const std::vector<ScoreNote> melody = readScoreMelody(*scoreBytes, request.scorePath);
        chart = chartNotes(analysis, alignMelody(melody, analysis, &result.score_offset_sec));
    } else {
        chart = chartMusic(analysis);
    }
    for (size_t i = 0; i < chart.size(); ++i)
        if (chart[i].size() < 2)
            throw ImportError(path + " has no beat the game can find (" + kChartLevels[i].name + " would have " +
                              std::to_string(chart[i].size()) + " targets)");
    const Bytes midi = writeChartMidi(chart);

    // ---- pack -----------------------------------------------------------------------------------
    report("pack", 0.9);
    const std::vector<double>& attacks = analysis.attacks_sec;
    for (size_t i = 0; i < chart.size(); ++i) {
        // Read back the way the game reads it: what it generates is what the figures describe.
        const std::vector<double> times = laneZeroTimes(midi, static_cast<Difficulty>(i), "the chart made for " + path);
        if (times.size() != chart[i].size())
            throw ImportError("the chart made for " + path + " reads back wrong (" + kChartLevels[i].name + ")");
        LevelFigures& f = result.levels[i];
        f.name = kChartLevels[i].name;
        f.targets = chart[i].size();
        for (const ChartTarget& t : chart[i]) f.holds += t.hold_sec > 0;
        f.per_beat = densityPerBeat(chart[i], analysis.beat_sec);
        f.sync_ms = syncFigureMs(times, attacks);
    }

    Bytes packed;
    try {
        packed = Quillon::Content::CryptoHelper::EnCryptContentFile(midi);
    } catch (const std::exception& e) {
        throw ImportError("the chart cannot be packed: " + Quillon::Content::describeError(e));
    }

    UserSong song;
    song.fileName = fileName;
    // The title the player gave wins, then the file's own title tag, then its file name; the
    // stored file name stays the unique one made above whatever the song is called.
    const MusicTags tags = readMusicTags(path);
    song.name = cleanSongName(!request.name.empty() ? request.name : !tags.title.empty() ? tags.title : stemOf(path));
    song.artist = tags.artist;
    song.source = source;
    song.bpm = std::round(analysis.bpm() * 10) / 10;
    song.length_sec = std::round(length * 10) / 10;
    result.song = song;
    result.bpm = song.bpm;
    result.length_sec = song.length_sec;

    // The files first, then the list, read again and changed under its lock: another import may
    // have added a song since the list was read above.
    const fs::path chartFile = request.paths.chartFile(fileName), musicFile = request.paths.musicFile(fileName);
    bool listedBefore = false;
    try {
        if (isMp3) {
            copyFileAtomically(path, musicFile);
        } else {
            std::error_code ec;
            fs::rename(staging, musicFile, ec);
            if (ec) throw ImportError(writeFailure(musicFile, ec.value(), "cannot write " + musicFile.string() + ": " + ec.message()));
        }
        writeFileAtomically(chartFile, packed);
        const UserSongListRead now = updateUserSongList(request.paths, request.stamp, [&](std::vector<UserSong>& songs) {
            const auto same = std::remove_if(songs.begin(), songs.end(), [&](const UserSong& s) { return s.fileName == fileName; });
            listedBefore = same != songs.end();
            songs.erase(same, songs.end());
            songs.push_back(song);
            return true;
        });
        if (result.listWarning.empty()) result.listWarning = now.error;
    } catch (...) {
        // Files another import of the same music has listed meanwhile stay.
        if (!listedBefore) {
            removeQuietly(chartFile);
            removeQuietly(musicFile);
        }
        throw;
    }
    report("pack", 1.0);
    return result;
}

SyncCheck checkChartSync(const std::string& chartPath, const std::string& musicPath) {
    const Bytes packed = readFile(chartPath);
    Bytes midi;
    try {
        midi = Quillon::Content::CryptoHelper::DeCryptContentFile(packed);
    } catch (const std::exception& e) {
        throw ImportError(chartPath + " is not a chart of this game: " + Quillon::Content::describeError(e));
    }
    const std::unique_ptr<MusicStream> music = openMusicStream(musicPath);
    // Not the attacks the chart was placed on: those would always agree with it.
    const std::vector<double> onsets = checkingOnsets(*music);
    SyncCheck check;
    check.length_sec = measureMusic(*music).lengthSec();
    for (size_t i = 0; i < kChartLevels.size(); ++i) {
        std::vector<double> times;
        try {
            times = laneZeroTimes(midi, static_cast<Difficulty>(i), chartPath);
        } catch (const ImportError&) {
            throw;
        } catch (const std::exception& e) {
            throw ImportError(chartPath + " cannot be read: " + Quillon::Content::describeError(e));
        }
        check.notes[i] = times.size();
        check.sync_ms[i] = syncFigureMs(times, onsets);
    }
    return check;
}

}  // namespace songimport

// MusicController: the song's content request and note generation, and the song's music in
// the native player. Log lines go through the development log.
#include "content/MusicController.h"

#include <charconv>
#include <exception>
#include <memory>

#include "content/ContentErrors.h"
#include "content/NoteGeneration.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "sdk/audio/NativeAudio.h"
#include "utils/DebugLog.h"

namespace {

using engine::LogLevel;
using Quillon::Data::NoteData;
namespace nativeaudio = sdk::nativeaudio;

// Shortest text that reads back as the same float: "1.5", "0.25", "3".
std::string floatText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// A song's base name comes from the song list: it must stay a name, never a path that
// reaches outside the packaged folder.
bool isBareName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string noteTable(const std::vector<NoteData>& notes) {
    std::string table = "ID\tIndex\t TimeAppear:";
    for (const NoteData& n : notes) {
        table += "\n" + std::to_string(n.noteOrder) + "\t" + std::to_string(n.stringIndex) + "\t" +
                 floatText(n.timeAppear) + "\t" + floatText(n.duration);
    }
    return table;
}

void reportError(const std::string& message, const MusicController::FailureCallback& onFailure) {
    Development::Log("Error:" + message, LogLevel::Error);
    if (onFailure) onFailure(message);
}

}  // namespace

std::string MusicController::streamingAssetsPath() { return engine::Paths::asset("songs").string(); }

std::string MusicController::playerSongsPath() { return engine::Paths::data("songs").string(); }

std::string MusicController::getDataFilePath(const std::string& fileName) const {
    return (songLocation == SongLocation::PlayerSongs ? playerSongsPath() : streamingAssetsPath()) + "/" + fileName;
}

void MusicController::loadData(NotesCallback callback, FailureCallback onFailure) {
    if (!isBareName(fileName_data)) {
        reportError("not a song file name: \"" + fileName_data + "\"", onFailure);
        return;
    }
    const std::string path = getDataFilePath(fileName_data + ".bin");
    Development::Log("Load Content In:" + path, LogLevel::Info);
    startRoutine(loadFile(path, [this, callback = std::move(callback), onFailure = std::move(onFailure)](
                                    const std::vector<uint8_t>& bytes) {
        Development::Log("Size Of File:" + std::to_string(bytes.size()), LogLevel::Warning);
        // The content library sees only the (empty) bytes of a file that could not be read and
        // says so in its own words; the caller hears the real cause.
        FailureCallback failure = onFailure;
        if (!_readError.empty() && onFailure)
            failure = [onFailure, why = _readError](const std::string&) { onFailure(why); };
        fetchContent(bytes, callback, failure);
    }));
}

engine::Routine MusicController::loadFile(std::string url, std::function<void(const std::vector<uint8_t>&)> callback) {
    std::shared_ptr<engine::Request> request = engine::Requests::get(url);
    // A named awaiter: g++ 12 destroys a capturing lambda written inside a co_await
    // expression twice.
    auto requestDone = engine::waitUntil([request] { return request->isDone(); });
    co_await requestDone;
    // Whatever the request yields goes on: a failed one yields no bytes, which the content
    // library reports as empty content. Its log line would not say which file or why, so
    // that comes first.
    _readError = request->error();
    if (!_readError.empty()) engine::Log::error("The song's chart cannot be loaded: " + _readError);
    if (callback) callback(request->bytes());
    _readError.clear();
}

void MusicController::fetchContent(const std::vector<uint8_t>& data, NotesCallback callback, FailureCallback onFailure) {
    bool completed = false;
    auto complete = [&](std::vector<NoteData> notes) {
        completed = true;
        Development::Log("Here is the result of Content Tool", LogLevel::Warning);
        Development::Log("Each Note of content 2 important key are: <timeAppear>: Time It Appeare and  <stingIndex>: line "
                         "index (max=5 line)",
                         LogLevel::Warning);
        const std::string table = noteTable(notes);
        if (callback) callback(std::move(notes));
        Development::Log(table, LogLevel::Warning);
    };
    auto error = [&](const std::string& message) { reportError(message, onFailure); };
    // The content library raises for a damaged or undecryptable file. Left alone, that would
    // end this routine and the caller would wait for notes forever.
    try {
        Quillon::Data::NoteGeneration::LoadFileContent(data, difficulty, complete, error);
    } catch (const std::exception& e) {
        if (completed) throw;  // raised by the caller's own callback: not a content failure
        reportError(Quillon::Content::describeError(e), onFailure);
    }
}

void MusicController::loadMusic(MusicCallback callback, FailureCallback onFailure) {
    engine::Handle<MusicController> self(this);
    auto answered = std::make_shared<bool>(false);
    // The player's songs are in the writable folder: the native player reads them from there.
    const bool own = songLocation == SongLocation::PlayerSongs;
    _musicID = nativeaudio::load(
        (own ? "songs/" : "") + fileName_data + ".mp3", own, true,
        [self, answered, callback = std::move(callback)](int id) {
            *answered = true;
            if (!self) return;
            if (self->_pendingMusicID == id) self->_pendingMusicID = 0;
            self->_musicID = id;
            self->_isLoaded = true;
            if (callback) callback(id);
        },
        false,
        [self, answered, onFailure = std::move(onFailure)](int id, const std::string& fileName, const std::string& why) {
            *answered = true;
            if (!self) return;
            if (self->_pendingMusicID == id) self->_pendingMusicID = 0;
            reportError("music " + fileName + " could not be loaded: " + why, onFailure);
        });
    if (!*answered) _pendingMusicID = _musicID;
}

engine::Routine MusicController::loadMusic_editor(MusicCallback callback) {
    const std::string url = getDataFilePath(fileName_data + ".mp3");
    std::shared_ptr<engine::Request> request = engine::Requests::get(url);
    auto requestDone = engine::waitUntil([request] { return request->isDone(); });  // named: see loadFile
    co_await requestDone;
    engine::ClipResult clip = engine::AudioClip::decode(request->bytes(), fileName_data + ".mp3");
    if (!clip) {
        reportError(request->error().empty() ? clip.error : request->error(), {});
        co_return;
    }
    if (audioSource) audioSource->setClip(clip.clip);
    _musicID = 0;
    _isLoaded = true;
    if (callback) callback(0);
}

void MusicController::Loaded(int musicID) {
    _musicID = musicID;
    _isLoaded = true;
}

void MusicController::playMusic() {
    if (_isLoaded) {
        nativeaudio::seekTo(_musicID, 0);
        nativeaudio::play(_musicID);
        return;
    }
    loadMusic([](int id) { nativeaudio::play(id); });
}

void MusicController::stopMusic() {
    if (_isLoaded) nativeaudio::release(_musicID);
    if (_pendingMusicID && !(_isLoaded && _pendingMusicID == _musicID)) nativeaudio::release(_pendingMusicID);
    _pendingMusicID = 0;
    _isLoaded = false;
}

void MusicController::pauseMusic() {
    if (_isLoaded) nativeaudio::pauseAll();
}

void MusicController::resumeMusic() {
    if (_isLoaded) nativeaudio::resumeAll();
}

void MusicController::seekTo(float seconds) {
    // Float arithmetic, truncated: 0.25 s is 250 ms, 0.2509 s is 250 ms too.
    if (_isLoaded) nativeaudio::seekTo(_musicID, static_cast<int>(seconds * 1000.0f));
}

float MusicController::getCurrentTime() const {
    return static_cast<float>(nativeaudio::getCurrentPosition(_musicID) / 1000.0);
}

void MusicController::onDestroy() {
    // The native player outlives the scene: a music left in it would play on with no
    // controller to stop it.
    stopMusic();
}

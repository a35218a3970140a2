// The native music player stand-in: a table of musics by id over the engine's mixer.
#include "sdk/audio/NativeAudio.h"

#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sdk::nativeaudio {
namespace {

using engine::Mixer;
using engine::VoiceHandle;

struct Music {
    std::string fileName;
    std::shared_ptr<const engine::AudioClip> clip;  // set once ready
    VoiceHandle voice;
    int64_t restFrame = 0;  // the position while no voice plays
    bool pausedByAll = false;
    CompletedCallback completed;
};

struct Player {
    std::map<int, Music> musics;
    int nextId = 1;
    std::string failure;
    int completionHook = 0;
};

Player& player() {
    static Player p;
    return p;
}

Music* find(int id) {
    auto it = player().musics.find(id);
    return it == player().musics.end() ? nullptr : &it->second;
}

// Only bare file names: a name from content must not reach outside the assets folder.
bool isBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A persistent file may sit in a folder of the writable folder ("songs/name.mp3"): every part of
// the path must be a plain name, so it can never reach outside.
bool isPlainRelativePath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (!isBareFileName(name.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// The file for a name: the writable folder's, or the packaged one, beside the assets or
// among the songs. None, with `missing` naming where it was looked for, when it is in
// neither packaged place.
std::optional<std::filesystem::path> locate(const std::string& name, bool persistent, std::string& missing) {
    if (persistent) return engine::Paths::data(name);
    std::error_code ec;
    auto direct = engine::Paths::asset(name);
    if (std::filesystem::exists(direct, ec)) return direct;
    auto song = engine::Paths::asset("songs/" + name);
    if (std::filesystem::exists(song, ec)) return song;
    missing = song.string() + ": " + std::strerror(ENOENT) + " (nor is it at " + direct.string() + ")";
    return std::nullopt;
}

void fail(int id, const std::string& name, const std::string& error, const FailedCallback& failed) {
    engine::Log::error("NativeAudio: " + name + " could not be loaded: " + error);
    if (failed) failed(id, name, error);
}

// A voice that is no longer active without a stop from us has played to the end. Returns
// true when that was found now.
bool checkEnded(Music& m) {
    if (!m.voice || Mixer::get().isActive(m.voice)) return false;
    m.voice = {};
    m.restFrame = m.clip ? m.clip->frames() : 0;
    return true;
}

// Completion callbacks run from the frame loop, never from inside another call of ours, so
// a callback may release or load musics freely.
void ensureCompletionHook() {
    if (player().completionHook) return;
    player().completionHook = engine::Engine::addHook(engine::FramePhase::Input, [] {
        std::vector<std::pair<int, CompletedCallback>> due;
        for (auto& [id, m] : player().musics) {
            if (m.completed && (checkEnded(m) || (!m.voice && m.restFrame >= m.clip->frames())))
                due.emplace_back(id, std::move(m.completed));
        }
        for (auto& [id, done] : due) done(id);
    });
}

}  // namespace

int load(const std::string& file_name, bool from_persistent_data, bool async, LoadedCallback loaded,
         bool play_in_background, FailedCallback failed) {
    Player& p = player();
    const int id = p.nextId++;
    p.musics[id].fileName = file_name;
    if (from_persistent_data ? !isPlainRelativePath(file_name) : !isBareFileName(file_name)) {
        p.musics.erase(id);
        fail(id, file_name, "not a plain file name", failed);
        return id;
    }
    auto finish = [id, loaded = std::move(loaded), failed = std::move(failed)](
                      std::shared_ptr<const engine::AudioClip> clip, const std::string& error) {
        Music* m = find(id);
        if (!m) return;  // released before it was ready
        const std::string name = m->fileName;
        if (!clip) {
            player().musics.erase(id);
            fail(id, name, error, failed);
            return;
        }
        m->clip = std::move(clip);
        if (loaded) loaded(id);
    };
    if (!p.failure.empty()) {
        // Reported like a real failure: later, on the main thread, when asked for async.
        const std::string reason = file_name + ": " + p.failure;
        if (async) Mixer::get().postResult(finish, {nullptr, reason});
        else finish(nullptr, reason);
        return id;
    }
    std::string missing;
    const std::optional<std::filesystem::path> found = locate(file_name, from_persistent_data, missing);
    if (!found) {
        if (async) Mixer::get().postResult(finish, {nullptr, missing});
        else finish(nullptr, missing);
        return id;
    }
    const std::filesystem::path& path = *found;
    if (async) {
        Mixer::get().loadClipAsync(path, finish);
    } else {
        engine::ClipResult r = engine::AudioClip::loadFile(path, Mixer::get().clipLoading());
        finish(r.clip, r.error);
    }
    return id;
}

void play(int id, CompletedCallback completed) {
    Music* m = find(id);
    if (!m || !m->clip) {
        engine::Log::warning("NativeAudio: play(" + std::to_string(id) + ") before the music is ready; ignored");
        return;
    }
    Mixer& mixer = Mixer::get();
    checkEnded(*m);
    m->pausedByAll = false;
    if (completed) {
        m->completed = std::move(completed);
        ensureCompletionHook();
    }
    if (m->voice) {
        mixer.setPaused(m->voice, false);
        return;
    }
    engine::VoiceStart start;
    start.bus = engine::AudioBus::Music;  // the player's music level
    // A music that ended plays again from the beginning, as the phone's player does.
    start.offset_frames = m->restFrame >= m->clip->frames() ? 0 : m->restFrame;
    m->voice = mixer.play(m->clip, start);
}

void seekTo(int id, int milliseconds) {
    Music* m = find(id);
    if (!m || !m->clip) {
        engine::Log::warning("NativeAudio: seekTo(" + std::to_string(id) + ") on a music that is not ready; ignored");
        return;
    }
    const int64_t frame = std::clamp<int64_t>(int64_t{std::max(0, milliseconds)} * m->clip->sampleRate() / 1000, 0,
                                              m->clip->frames());
    checkEnded(*m);
    if (m->voice) Mixer::get().seek(m->voice, frame);
    else m->restFrame = frame;
}

double getCurrentPosition(int id) {
    Music* m = find(id);
    if (!m || !m->clip) return 0.0;
    checkEnded(*m);
    const double frames = m->voice ? Mixer::get().positionFrames(m->voice) : static_cast<double>(m->restFrame);
    return frames * 1000.0 / m->clip->sampleRate();
}

void pauseAll() {
    for (auto& [id, m] : player().musics) {
        checkEnded(m);
        if (m.voice && !m.pausedByAll) {
            Mixer::get().setPaused(m.voice, true);
            m.pausedByAll = true;
        }
    }
}

void resumeAll() {
    for (auto& [id, m] : player().musics) {
        if (m.voice && m.pausedByAll) Mixer::get().setPaused(m.voice, false);
        m.pausedByAll = false;
    }
}

void release(int id) {
    Music* m = find(id);
    if (!m) {
        engine::Log::warning("NativeAudio: release(" + std::to_string(id) + ") of an unknown music");
        return;
    }
    Mixer::get().stop(m->voice);
    player().musics.erase(id);
}

void setFailure(const std::string& reason) { player().failure = reason; }

void reset() {
    for (auto& [id, m] : player().musics) Mixer::get().stop(m.voice);
    player().musics.clear();
    player().failure.clear();
}

int musicCount() { return static_cast<int>(player().musics.size()); }

std::size_t memoryBytes() {
    std::size_t total = 0;
    for (auto& [id, m] : player().musics) total += m.clip ? m.clip->memoryBytes() : 0;
    return total;
}

}  // namespace sdk::nativeaudio

// MusicController: finds a song's two packaged files by its base name, turns the content
// file into the note list of the current difficulty, plays the song's MP3 through the native
// music player, and reports the music's position: the clock the hit judgment corrects
// itself by. GameController holds the one instance of the main scene and drives it.
//
// A load that fails (a missing or damaged content file, a missing or truncated MP3) is
// logged and reported to the caller's failure callback, so the game can say the song could
// not be loaded and return to the song list instead of waiting for a callback that never
// comes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/NoteData.h"
#include "content/SongLocation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class MusicController : public engine::Behaviour {
public:
    using NotesCallback = std::function<void(std::vector<Quillon::Data::NoteData>)>;
    using MusicCallback = std::function<void(int musicID)>;
    // The failure hook: what went wrong, naming the file.
    using FailureCallback = std::function<void(const std::string& message)>;

    // Base name of the current song; the placeholder names no song.
    std::string fileName_data = "no_song_selected";
    Quillon::Data::Difficulty difficulty = Quillon::Data::Difficulty::Easy;
    // Used only by loadMusic_editor.
    engine::Handle<engine::AudioSource> audioSource;

    int musicID() const { return _musicID; }
    bool isLoaded() const { return _isLoaded; }

    // Where the current song's files live: packaged, or the player's own songs.
    SongLocation songLocation = SongLocation::Packaged;

    void setFileName(const std::string& name, SongLocation where) {
        fileName_data = name;
        songLocation = where;
    }
    void setFileName(const std::string& name) { setFileName(name, SongLocation::Packaged); }
    // The current song's folder + "/" + fileName: the packaged streaming-assets path, or the
    // player's songs folder.
    std::string getDataFilePath(const std::string& fileName) const;
    // The folder the songs' content files are packaged in.
    static std::string streamingAssetsPath();
    // The folder of the player's own songs (songs/ in the data folder).
    static std::string playerSongsPath();

    // Reads the content file and delivers its notes for `difficulty` (the value it has when
    // the bytes arrive). On failure `callback` is not called; `onFailure` is, with the cause:
    // the file's read error when it could not be read, else the content library's message.
    void loadData(NotesCallback callback, FailureCallback onFailure = {});
    // A routine: requests url, waits for it, calls back with the response bytes (empty when
    // the request failed; the error, naming the file and the OS's cause, is logged first).
    engine::Routine loadFile(std::string url, std::function<void(const std::vector<uint8_t>&)> callback);
    void fetchContent(const std::vector<uint8_t>& data, NotesCallback callback, FailureCallback onFailure = {});

    // Loads base name + ".mp3" into the native player; musicID is known at once, callback
    // comes once the music is ready, onFailure if it never will be.
    void loadMusic(MusicCallback callback, FailureCallback onFailure = {});
    // Loads the MP3 as a clip into audioSource through a request (authoring only).
    engine::Routine loadMusic_editor(MusicCallback callback);
    void Loaded(int musicID);

    void playMusic();
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void seekTo(float seconds);
    // The native player's position of musicID in seconds (sample-accurate).
    float getCurrentTime() const;

protected:
    void onDestroy() override;

private:
    int _musicID = 0;
    bool _isLoaded = false;
    // A music asked for whose answer has not come yet: stopMusic frees it too, so a song
    // superseded while it loads never starts playing under the next one.
    int _pendingMusicID = 0;
    // Why the file of the request loadFile has just finished could not be read ("" when it
    // could): read by loadData's callback, which runs inside the same call.
    std::string _readError;
};

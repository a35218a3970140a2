// The native music player stand-in: the phone's music player plug-in, here on top of the
// engine's mixer. A music is loaded by file name from the packaged assets (or the writable
// folder), decoded on a worker thread, and answered on the main thread; it then plays,
// seeks and reports its position in milliseconds. Unlike the phone's player, whose clock
// ticks in whole milliseconds, the position here is sample-accurate (a fraction of a
// millisecond), taken from the frames the audio device has played.
//
//     int id = sdk::nativeaudio::load("song_a.mp3", false, true, [](int id) { … ready … },
//                                     false, [](int id, const std::string& file, const std::string& why) { … });
//     sdk::nativeaudio::play(id);
//     double ms = sdk::nativeaudio::getCurrentPosition(id);
//
// A file that is missing, truncated or not audio never becomes ready: the failure callback
// hears why (naming the file) and the error is logged. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sdk::nativeaudio {

using LoadedCallback = std::function<void(int id)>;
using FailedCallback = std::function<void(int id, const std::string& file_name, const std::string& error)>;
using CompletedCallback = std::function<void(int id)>;

// Returns the music's id at once. The file is looked up in the packaged assets (the assets
// folder, then its songs/ folder), or in the writable folder when from_persistent_data (there a
// path of plain names, "songs/name.mp3", may name a file in a folder of it).
// async: decode on the worker and answer at a later frame; otherwise decode now and answer
// before returning. play_in_background has no effect on the desktop.
int load(const std::string& file_name, bool from_persistent_data, bool async, LoadedCallback loaded,
         bool play_in_background, FailedCallback failed = {});
// Starts (or continues) playback from the current position. `completed` runs when the music
// plays to its end.
void play(int id, CompletedCallback completed = {});
// Moves the position (clamped to the music).
void seekTo(int id, int milliseconds);
// The position in milliseconds; 0 for an unknown id.
double getCurrentPosition(int id);
// Pause every playing music / resume the ones pauseAll paused.
void pauseAll();
void resumeAll();
// Stops the music and frees it; the id is then unknown.
void release(int id);

// ---- stand-in controls (tests, the GM console) ----
// While set, every load fails with this reason (as a broken storage would).
void setFailure(const std::string& reason);
// Forgets every music (frees them) and clears the failure setting.
void reset();
// Musics held, and the memory their decoded audio takes.
int musicCount();
std::size_t memoryBytes();

}  // namespace sdk::nativeaudio

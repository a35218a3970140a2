// The beat and onset tracker (aubio), loaded on the first import rather than when the game
// starts: the library brings a whole media framework with it (well over a hundred libraries and
// tens of MiB), which a player who never imports music should not pay for at every start.
//
//     const songimport::Aubio& aubio = songimport::aubioLibrary();   // throws ImportError
//     aubio_tempo_t* tempo = aubio.new_aubio_tempo("default", 1024, 512, rate);
//
// The table holds the few functions the analysis calls, under their own names. Thread-safe.
#pragma once

#include <aubio/aubio.h>

#include <memory>
#include <string>

namespace engine {
class SharedLibrary;
}

namespace songimport {

// The library's file name, as the system's loader finds it, and the Debian package that holds it
// (the game's package declares it).
extern const char* const kAubioLibrary;
extern const char* const kAubioPackage;

struct Aubio {
    decltype(&::new_aubio_tempo) new_aubio_tempo = nullptr;
    decltype(&::del_aubio_tempo) del_aubio_tempo = nullptr;
    decltype(&::aubio_tempo_do) aubio_tempo_do = nullptr;
    decltype(&::aubio_tempo_get_last_s) aubio_tempo_get_last_s = nullptr;
    decltype(&::aubio_tempo_get_bpm) aubio_tempo_get_bpm = nullptr;
    decltype(&::aubio_tempo_get_confidence) aubio_tempo_get_confidence = nullptr;
    decltype(&::new_aubio_onset) new_aubio_onset = nullptr;
    decltype(&::del_aubio_onset) del_aubio_onset = nullptr;
    decltype(&::aubio_onset_do) aubio_onset_do = nullptr;
    decltype(&::aubio_onset_get_last_s) aubio_onset_get_last_s = nullptr;
    decltype(&::aubio_onset_set_minioi_ms) aubio_onset_set_minioi_ms = nullptr;
    decltype(&::aubio_onset_set_silence) aubio_onset_set_silence = nullptr;
    decltype(&::new_fvec) new_fvec = nullptr;
    decltype(&::del_fvec) del_fvec = nullptr;
};

// The process's library, loaded on first use and kept. Throws ImportError naming the library and
// the loader's reason when it is not installed or lacks a function (the next call tries again).
const Aubio& aubioLibrary();

// Loads the library from `file` and fills `table` with its functions; the returned library keeps
// them valid. Throws ImportError as aubioLibrary() does.
std::unique_ptr<engine::SharedLibrary> openAubio(const std::string& file, Aubio& table);

}  // namespace songimport

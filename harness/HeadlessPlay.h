// Headless play for tests and song authors, steered from the command line (the program's start
// hands over what it parsed; tests and benchmarks fill the same options):
//   --song INDEX [--difficulty NAME]  start that song at once, as a retry would
//   --autoplay                        a perfect player: presses (holds, releases) on the frame
//                                     nearest each current target's best fire time, through
//                                     the same pointer input a person uses
//   --report FILE.json                the final state, score, saved coins, whether the progress
//                                     reached the disk, song, difficulty, target count, every
//                                     judgment, why the song could not be loaded, what the
//                                     adverts did (shown, closed, granted, failed, with the
//                                     time) and the songs a watched video unlocked, written
//                                     when the success or game-over page opens and again when
//                                     the run ends, however it ends (after the save at quit)
// (--input FILE.json, scripted pointer events, is read by the frame loop itself; a script that
// is a replay is lined up on the first stage.)
// It follows the game only through GameController's events: the session class knows nothing
// of it.
// A headless run ends once the success or game-over page has opened, unless scripted events
// are still to come: then it plays on (a script may press the page's buttons) until the script
// brings up such a page with nothing left to press, or --seconds / --frames stop it. It ends
// too when the song it was told to play could not be loaded.
#pragma once

#include <optional>
#include <string>

#include "content/NoteData.h"

struct HeadlessPlayOptions {
    std::optional<int> song;                               // start it at once, as a retry would
    std::optional<Quillon::Data::Difficulty> difficulty;  // of that song, after every reload
    bool autoplay = false;
    std::string reportFile;  // empty: no report
    bool scripted = false;   // pointer events come from a script (--input)
};

class HeadlessPlay {
public:
    // Takes the options once per process (at the start of the run; reloads do not) and joins
    // the frame loop and the game's events. A second start does nothing.
    static void start(const HeadlessPlayOptions& options);
    // Writes the report (again: the latest state wins), if one was asked for. Runs by itself
    // when the engine shuts down, after every behaviour's quit (the save at quit among them).
    static void finish();

    // Tests: forget what was started, so the next start takes its options again.
    static void reset();
    static bool autoplay();
    // The report as it would be written now.
    static std::string reportJson();
};

// Headless play for tests and song authors, steered from the command line:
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
// (--input FILE.json, scripted pointer events, is read by the frame loop itself.)
// A headless run ends once the success or game-over page has opened, unless scripted events
// are still to come: then it plays on (a script may press the page's buttons) until the script
// brings up such a page with nothing left to press, or --seconds / --frames stop it. It ends
// too when the song it was told to play could not be loaded.
#pragma once

#include <string>

class GameController;

class HeadlessPlay {
public:
    // Reads the options once per process (at the start of the run, or by the first
    // controller; reloads do not).
    static void applyCommandLineOnce();
    // The --difficulty of the --song, set on the selected song after every reload.
    static void applyDifficulty(GameController& controller);
    // A stage's start routine begins; origin_sec is when its song's start will be heard. A
    // script that is a replay (its next event is a release with nothing held: the replay's
    // origin) is lined up on the first such stage, so a run recorded at any time replays.
    static void stageStarting(double origin_sec);
    // Its music starts: origin_sec is when the song's start is heard, now known to the frame
    // (the start routine's wait may end a frame after the time it was asked for).
    static void musicStarting(double origin_sec);
    // Writes the report (again: the latest state wins), if one was asked for. Runs by itself
    // when the engine shuts down, after every behaviour's quit (the save at quit among them).
    static void finish();

    // Tests: forget what was applied, so the next controller reads the options again.
    static void reset();
    static bool autoplay();
    // The report as it would be written now.
    static std::string reportJson();
};

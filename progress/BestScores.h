// The best scores of the saved game data: looking one up, and taking a finished run into
// account (a better score replaces the record's score and grade counts; the longest run of
// hits is kept on its own, from whichever run made it).
#pragma once

#include <string>

#include "progress/BestScore.h"

struct RunOutcome {
    std::string fileName;
    std::string difficulty;
    int score = 0;
    int perfect = 0;
    int good = 0;
    int longestRun = 0;
};

struct BestUpdate {
    bool newBest = false;    // the run's score beat the record (or there was none)
    int previousScore = 0;   // the record's score before the run (0 when none)
    BestScore best;          // the record after the run
};

class BestScores {
public:
    // The record of a song at a difficulty, or none.
    static const BestScore* find(const std::string& fileName, const std::string& difficulty);
    // Takes a finished run into the game data (not saved here: the finish saves).
    static BestUpdate record(const RunOutcome& run);
};

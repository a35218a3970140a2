// Best scores in the saved game data.
#include "progress/BestScores.h"

#include <algorithm>

#include "progress/GameSave.h"

// The pointer leads into the saved list itself, so don't keep it across a call to record, which
// may add to that list.
const BestScore* BestScores::find(const std::string& fileName, const std::string& difficulty) {
    const auto& list = GameSave::CurrentGameData().bestScores;
    const auto it = std::find_if(list.begin(), list.end(), [&](const BestScore& b) {
        return b.fileName == fileName && b.difficulty == difficulty;
    });
    return it == list.end() ? nullptr : &*it;
}

BestUpdate BestScores::record(const RunOutcome& run) {
    auto& list = GameSave::CurrentGameData().bestScores;
    auto it = std::find_if(list.begin(), list.end(), [&](const BestScore& b) {
        return b.fileName == run.fileName && b.difficulty == run.difficulty;
    });
    BestUpdate update;
    if (it == list.end()) {
        list.push_back(BestScore{run.fileName, run.difficulty, 0, 0, 0, 0});
        // push_back may invalidate the old iterator.
        it = list.end() - 1;
        // A first run counts as a best even with a score of 0.
        update.newBest = true;
    } else {
        update.previousScore = it->score;
        // A tie keeps the earlier run's grade counts.
        update.newBest = run.score > it->score;
    }
    if (update.newBest) {
        it->score = run.score;
        it->perfect = run.perfect;
        it->good = run.good;
    }
    // Outside the branch above, so a lower-scoring run can still raise the longest run.
    it->longestRun = std::max(it->longestRun, run.longestRun);
    update.best = *it;
    return update;
}

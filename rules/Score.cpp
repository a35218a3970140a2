// Score, combo, statistics and coins of a run.
#include "rules/Score.h"

#include <algorithm>

namespace rules {

int pointsFor(Grade grade) {
    switch (grade) {
        case Grade::Perfect: return kPerfectPoints;
        case Grade::Good: return kGoodPoints;
        case Grade::Tick: return kTickPoints;
        case Grade::Miss: return 0;
    }
    return 0;
}

int addPoints(int score, int points) { return std::max(0, score + points); }

void Scorekeeper::hit(int& score, Grade grade, bool earnsCoin) {
    // A tick or a miss changes nothing here: ticks score through tick(), and the combo ends in
    // miss().
    if (grade != Grade::Perfect && grade != Grade::Good) return;
    if (earnsCoin && _pay) _pay(1);
    ++_combo;
    ++(grade == Grade::Perfect ? _stats.perfect : _stats.good);
    // startRun clears the statistics but not the combo, so a combo of 12 carried into a new run
    // makes longestRun 13 at its first hit.
    _stats.longestRun = std::max(_stats.longestRun, _combo);
    score = addPoints(score, pointsFor(grade));
}

}  // namespace rules

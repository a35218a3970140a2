// Keeping score, the combo and the run's statistics, and paying the coins a hit earns.
//
//   PERFECT 100 points (and a coin, unless it is a slide's head or a replay being watched),
//   GOOD 50, a hold tick 20; a score never goes below 0. A miss ends the combo.
//
// Coins are not kept here: each one earned is paid at once through the one call given to the
// scorekeeper (the session adds it to the game data), so no coin is counted anywhere else.
#pragma once

#include <functional>

#include "rules/Judge.h"

namespace rules {

inline constexpr int kPerfectPoints = 100, kGoodPoints = 50, kTickPoints = 20;

// The points of a grade (a miss scores nothing).
int pointsFor(Grade grade);
// The score after adding points: never below 0.
int addPoints(int score, int points);

struct RunStats {
    int perfect = 0, good = 0, longestRun = 0;
};

class Scorekeeper {
public:
    using PayCoins = std::function<void(int amount)>;

    void payCoinsTo(PayCoins pay) { _pay = std::move(pay); }
    // A new run's statistics (the combo runs on until a miss).
    void startRun() { _stats = {}; }

    // A judged hit: its points on score, the combo and the statistics, and a coin for a
    // PERFECT that earns one (paid before the points are added).
    void hit(int& score, Grade grade, bool earnsCoin);
    void tick(int& score) { score = addPoints(score, kTickPoints); }
    void miss() { _combo = 0; }

    int combo() const { return _combo; }
    const RunStats& stats() const { return _stats; }

private:
    PayCoins _pay;
    int _combo = 0;
    RunStats _stats;
};

// Whether a hit earns a coin: a PERFECT that is not a slide's head, in a run that is played
// (a replay being watched earns nothing).
inline bool earnsCoin(Grade grade, bool slideHead, bool watching) {
    return grade == Grade::Perfect && !slideHead && !watching;
}

}  // namespace rules

// The judgment of one input: windows, the PERFECT band and the marginal release of a slide.
#include "rules/Judge.h"

namespace rules {

const char* gradeName(Grade grade) {
    switch (grade) {
        case Grade::Perfect: return "PERFECT";
        case Grade::Good: return "GOOD";
        case Grade::Miss: return "MISS";
        case Grade::Tick: return "TICK";
    }
    return "MISS";
}

bool checkHit(const Windows& w, float best, int expectedHitType, float fireTime, int hitType, bool checkEarly,
              bool& justMarginalHit) {
    if (hitType != expectedHitType) return false;
    if (fireTime > best + w.late_sec) return false;
    if (checkEarly) return fireTime >= best - w.early_sec;
    if (fireTime < best - w.early_sec) justMarginalHit = true;
    return true;
}

bool checkPerfect(const Windows& w, float best, float fireTime) {
    // A third of the late window after, and 0.33 of the early window before.
    return fireTime <= best + w.late_sec / 3 && fireTime >= best - w.early_sec + 0.67f * w.early_sec;
}

Verdict judge(const Windows& w, const TargetTimes& target, float fireTime, int hitType) {
    Verdict v;
    v.offset_sec = fireTime - target.best;
    // The early limit applies to every target except a slide's end.
    if (!checkHit(w, target.best, target.hitType, fireTime, hitType, !target.slideEnd, v.marginal)) {
        v.grade = Grade::Miss;
        return v;
    }
    v.grade = checkPerfect(w, target.best, fireTime) ? Grade::Perfect : Grade::Good;
    return v;
}

}  // namespace rules

// Judging one press or release against the current target's best fire time: the PERFECT and
// GOOD windows, a slide's end (released any time after it appeared: long before its time it is
// a marginal hit), the late limit past which a target is missed, and the hold ticks of a slide.
//
// Times are engine seconds on the frame clock; the best fire time comes from the stage clock
// (StageClock.h). With the default windows:
//
//   input                          PERFECT                 GOOD                          MISS
//   a press (target, slide head)   best-0.066 … best+0.04  best-0.2 … best+0.12 besides  earlier, or nothing by best+0.12
//   a release (a slide's end)      best-0.066 … best+0.04  any other up to best+0.12     nothing by best+0.12
#pragma once

namespace rules {

// What a judgment gives. A tick is a hold tick of a slide.
enum class Grade { Perfect, Good, Miss, Tick };
// "PERFECT", "GOOD", "MISS", "TICK": the HUD's and the report's words.
const char* gradeName(Grade grade);

// Hit types, as the frame's input reads: a press (the pointer went down this frame), a release
// (it went up), neither. A frame with both counts as a press.
inline constexpr int kNoInput = 0, kPress = 1, kRelease = 2;

struct Windows {
    float early_sec = 0.2f;  // how early a press may come before a target's best fire time
    float late_sec = 0.12f;  // how late an input may come after it
};

// The current target, as the judgment sees it.
struct TargetTimes {
    float best = 0;          // best fire time
    int hitType = kPress;    // the input it expects
    bool slideEnd = false;   // it ends a slide: no early limit, a marginal hit instead
};

struct Verdict {
    Grade grade = Grade::Miss;
    float offset_sec = 0;   // fire time - best fire time (negative: early)
    bool marginal = false;  // a slide's end released long before its time: no ingredient, no effect
    bool hit() const { return grade != Grade::Miss; }
};

// The input counts as a hit: the right type, not later than the late window and, when checkEarly,
// not earlier than the early window; without checkEarly an earlier one sets justMarginalHit.
bool checkHit(const Windows& w, float best, int expectedHitType, float fireTime, int hitType, bool checkEarly,
              bool& justMarginalHit);
// Inside the PERFECT band [best - 0.33 × early, best + late / 3].
bool checkPerfect(const Windows& w, float best, float fireTime);
// A press or release of the expected type at fireTime: PERFECT, GOOD or MISS, and its offset.
Verdict judge(const Windows& w, const TargetTimes& target, float fireTime, int hitType);
// No input came in time: now is past the late window.
inline bool missedLate(const Windows& w, float best, float now) { return now > best + w.late_sec; }

// A held slide ticks every interval from its head's press until the first frame past its end's
// best fire time; at most one tick a frame.
struct HoldTicks {
    static float firstTick(float pressTime, float interval_sec) { return pressTime + interval_sec; }
    static bool due(bool held, float now, float nextTick) { return held && now >= nextTick; }
    static bool over(float now, float endBest) { return now > endBest; }
};

}  // namespace rules

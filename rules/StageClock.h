// The stage clock: where two clocks meet. "now" is the engine's frame time (constant within a
// frame); the song position is the music's, as the player reports it. A stage's time line
// starts at startStageTime, when the song position initialMusicTime is (or will be) heard:
//
//   music delay     0 during the count-down; otherwise how far the music runs ahead of that
//                   time line: position - initialMusicTime - (now - startStageTime)
//   hit time        when a note is due on the time line: its song time + startStageTime -
//                   initialMusicTime
//   best fire time  hit time - music delay: the engine time at which the music reaches the note
//   appear time     best fire time - the target's duration on screen (1 s by default)
//
// The player's audio offset: the music is heard that much after the player reports it playing,
// so the position reads that much earlier (from the count-down on, so that no target jumps when
// the music starts). The visual offset draws targets ahead of the frame clock by as much and
// leaves every judged time where it is.
#pragma once

namespace rules {

struct StageClock {
    float startStageTime = 0;    // engine time at which the song position initialMusicTime is heard
    float initialMusicTime = 0;  // the song position the stage's music starts at
    bool inCountDown = false;    // from the count-down's start until the music starts
    float audioOffset_sec = 0;

    // reportedPosition: the music player's position in seconds (read afresh at each use).
    float musicDelay(float now, float reportedPosition) const {
        if (inCountDown) return -audioOffset_sec;
        const float heard = reportedPosition - audioOffset_sec;
        return heard - initialMusicTime - (now - startStageTime);
    }
    float hitTime(float noteTime) const { return noteTime + startStageTime - initialMusicTime; }
    float bestFireTime(float noteTime, float now, float reportedPosition) const {
        return hitTime(noteTime) - musicDelay(now, reportedPosition);
    }
    static float appearTime(float bestFireTime, float targetDuration_sec) { return bestFireTime - targetDuration_sec; }
    // The time targets are drawn at.
    static float drawTime(float now, float visualOffset_sec) { return now + visualOffset_sec; }
};

}  // namespace rules

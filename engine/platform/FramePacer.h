// When the next windowed frame begins: frames at an exact rate, on a grid of due times.
//
// Each frame's due time is the last one's plus the period, not "now plus the time left", so a
// late wake-up or a slow frame does not stretch the frames after it and a second has exactly
// the rate's frames in it. After a stall longer than kMaxLag periods (a dragged window, a
// debugger) the grid starts again from now instead of rushing to catch up.
//
// With vsync pacing the presents (the display waits at 60 Hz), the grid follows the frames as
// they come and nothing waits on it.
#pragma once

#include <chrono>

namespace engine {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxLag = 3;

    explicit FramePacer(double framesPerSecond) { setRate(framesPerSecond); }
    void setRate(double framesPerSecond) {
        _period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
    }
    Clock::duration period() const { return _period; }

    // A frame is done at now: when the next one is due (the last due time plus one period, or
    // now after a stall).
    Clock::time_point next(Clock::time_point now) {
        if (!_started) {
            _due = now;
            _started = true;
        }
        _due += _period;
        if (now - _due > _period * kMaxLag) _due = now;
        return _due;
    }
    // The display paces the frames: the grid restarts at each one.
    void follow(Clock::time_point now) {
        _due = now;
        _started = true;
    }

private:
    Clock::duration _period{};
    Clock::time_point _due{};
    bool _started = false;
};

}  // namespace engine

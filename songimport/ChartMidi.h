// The chart as the game reads it: a Standard MIDI File with a conductor track (one tempo: 960
// ticks a quarter at 0.48 s a quarter, so a tick is half a millisecond) and one track per
// difficulty, each target a note on the difficulty's lane-0 key: 60 ticks for a tap (the game reads
// 86 ticks or less as a tap), the held length for a hold.
#pragma once

#include <cstdint>
#include <vector>

#include "songimport/AutoCharter.h"

namespace songimport {

inline constexpr int kChartTicksPerQuarter = 960;
inline constexpr uint32_t kChartMicrosPerQuarter = 480000;
inline constexpr uint32_t kTapTicks = 60;

std::vector<uint8_t> writeChartMidi(const Chart& chart);

}  // namespace songimport

"""A simple energy-flux onset detector and the chart-to-audio sync figure.

The flux at time t compares the energy of the high-passed signal in the 10 ms after t with the 10 ms
before it; an onset is a local peak of that ratio (at least 2 dB, within 15 ms either side) where the
sound is loud enough to matter. Peaking on the ratio puts the onset at the start of an attack rather
than at the loudest point after it.
"""
import bisect
import itertools
import math
import statistics

HOP_SEC = 0.001
WINDOW_SEC = 0.010
PEAK_RADIUS_SEC = 0.015
MIN_RISE_DB = 2.0
FLOOR_DB = -45.0          # relative to the loudest window of the song


def detect(samples, rate):
    """Onset times in seconds, ascending."""
    squares = itertools.accumulate((b - a) * (b - a) for a, b in zip(samples, itertools.islice(samples, 1, None)))
    prefix = [0.0]
    prefix.extend(squares)
    window = int(round(WINDOW_SEC * rate))
    hops = int((len(prefix) - 1 - 2 * window) / (HOP_SEC * rate))
    positions = [window + int(round(i * HOP_SEC * rate)) for i in range(hops)]
    after = [prefix[p + window] - prefix[p] for p in positions]
    loudest = max(after, default=0.0)
    if loudest <= 0.0:
        return []
    floor = loudest * 10 ** (FLOOR_DB / 10)
    eps = floor * 1e-3
    flux = [10 * math.log10((a + eps) / (prefix[p] - prefix[p - window] + eps)) for p, a in zip(positions, after)]
    radius = int(round(PEAK_RADIUS_SEC / HOP_SEC))
    onsets = []
    for i, value in enumerate(flux):
        if value < MIN_RISE_DB or after[i] < floor:
            continue
        lo, hi = max(0, i - radius), min(len(flux), i + radius + 1)
        if value == max(flux[lo:hi]) and all(flux[j] < value for j in range(lo, i)):
            onsets.append(positions[i] / rate)
    return onsets


def nearest_distances(note_times, onsets):
    out = []
    for t in note_times:
        i = bisect.bisect_left(onsets, t)
        candidates = [abs(onsets[j] - t) for j in (i - 1, i) if 0 <= j < len(onsets)]
        out.append(min(candidates) if candidates else math.inf)
    return out


def sync_figure(note_times, onsets):
    """Median distance in ms from each note to its nearest onset (the figure we hold under 10 ms)."""
    if not note_times:
        return math.inf
    return 1000 * statistics.median(nearest_distances(note_times, onsets))

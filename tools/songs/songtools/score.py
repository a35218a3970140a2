"""Score → MIDI: runs abc2midi on a song's ABC score and rounds its note times onto the beat grid.

abc2midi starts most notes one tick after their written time (and writes its program changes at tick 1).
The game reads chart times straight from ticks, so the MIDI we render and chart from must have every
event on the written grid: we round each event to the nearest 1/24 of a quarter note, which covers
sixteenths, thirty-seconds and triplets.
"""
import os
import subprocess

from . import smf

GRID_PER_QUARTER = 24
TAIL_SEC = 2.5          # the render runs on after the last note so reverb and releases ring out


def compile_abc(abc_path, out_path):
    result = subprocess.run(["abc2midi", abc_path, "-o", out_path], capture_output=True, text=True)
    problems = [line for line in result.stdout.splitlines() + result.stderr.splitlines()
                if line.lower().startswith(("error", "warning"))]
    if result.returncode != 0 or not os.path.exists(out_path):
        raise RuntimeError(f"abc2midi failed on {abc_path} (exit {result.returncode}):\n{result.stdout}{result.stderr}")
    if problems:
        raise RuntimeError(f"abc2midi complained about {abc_path}:\n" + "\n".join(problems))


def round_to_grid(midi):
    """Moves every event of every track to the nearest grid tick; returns the largest shift seen."""
    grid = midi.ticks_per_quarter // GRID_PER_QUARTER
    largest = 0
    for track in midi.tracks:
        moved = []
        for tick, data in track.events:
            rounded = int(round(tick / grid)) * grid
            if data[:2] != b"\xff\x2f":        # abc2midi's track ends fall anywhere
                largest = max(largest, abs(rounded - tick))
            moved.append((rounded, data))
        track.events = moved
    for index, track in enumerate(midi.tracks):
        for start, end, key, _, _ in smf.notes(track):
            if end <= start:
                raise RuntimeError(f"track {index}: note {key} at tick {start} has no length after rounding")
    return largest


def check_single_tempo(midi, abc_path):
    """The game runs a whole song at its first tempo, so a score must not change tempo."""
    values = {int.from_bytes(d[3:6], "big") for _, d in midi.tempo_events()}
    if len(values) > 1:
        raise RuntimeError(f"{abc_path}: the score changes tempo; songs must keep one tempo")


def add_tail(midi):
    last = max((t for tr in midi.tracks for t, _ in tr.events), default=0)
    end = last + int(TAIL_SEC / midi.seconds_per_tick())
    midi.tracks[0].events.append((end, b"\xff\x2f\x00"))


def score_to_midi(abc_path, raw_path, out_path):
    """abc2midi, then the rounding; writes the MIDI that is both rendered and charted. Returns it."""
    compile_abc(abc_path, raw_path)
    midi = smf.read(raw_path)
    check_single_tempo(midi, abc_path)
    largest = round_to_grid(midi)
    if largest > 2:
        raise RuntimeError(f"{abc_path}: an event lay {largest} ticks off the grid; the score uses a finer "
                           f"rhythm than 1/{GRID_PER_QUARTER} of a quarter")
    add_tail(midi)
    smf.write(midi, out_path)
    return midi

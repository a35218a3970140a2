"""The pipeline's checks of a built song: tempo, length, chart rules, sync with the audio, and that the
packed chart reads back (through `beat-kitchen notes`) as exactly the notes we charted."""
import json
import os
import subprocess

from . import charter, onsets, smf

with open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "catalogue.json")) as _f:
    LIMITS = json.load(_f)


class CheckFailed(Exception):
    pass


def _meter(midi):
    ts = midi.time_signature()
    return charter.Meter(midi.ticks_per_quarter, ts[0], ts[1])


def check_bpm(midi, song):
    bpm = 60.0 / (_meter(midi).beat * midi.seconds_per_tick())
    if abs(bpm - song["bpm"]) > 0.5:
        raise CheckFailed(f"the score runs at {bpm:.1f} beats per minute, catalogue.json says {song['bpm']}")


def chart_notes(chart_path):
    """{level name: [(start_sec, length_ticks, key)]} read from the chart MIDI."""
    midi = smf.read(chart_path)
    spt = midi.seconds_per_tick()
    out = {}
    for track in midi.tracks[1:]:
        name = next(d[3:].decode() for _, d in track.events if d[:2] == b"\xff\x03")
        out[name] = [(s * spt, e - s, k) for s, e, k, _, _ in smf.notes(track)]
    return out, midi


def _check_level(level, notes, midi, length_sec, song):
    spt = midi.seconds_per_tick()
    where = f"{level.name}:"
    if not notes:
        raise CheckFailed(f"{where} no notes")
    if any(k != level.key for _, _, k in notes):
        raise CheckFailed(f"{where} a note is not on key {level.key}")
    if notes[0][0] < LIMITS["leadInSec"]:
        raise CheckFailed(f"{where} a note starts at {notes[0][0]:.2f} s, inside the lead-in")
    last_end = notes[-1][0] + (notes[-1][1] * spt if notes[-1][1] > 86 else 0)
    if last_end > length_sec - 0.5:
        raise CheckFailed(f"{where} the chart runs to {last_end:.2f} s of a {length_sec:.2f} s song")
    for (t0, len0, _), (t1, _, _) in zip(notes, notes[1:]):
        free = t0 + (len0 * spt if len0 > 86 else 0) + level.min_gap_sec
        if t1 < free - 1e-6:
            raise CheckFailed(f"{where} the note at {t1:.3f} s follows the one at {t0:.3f} s too closely")
    beats = (notes[-1][0] - notes[0][0]) / (60.0 / song["bpm"])
    density = len(notes) / beats
    low, high = LIMITS["densityPerBeat"][level.name]
    if not low <= density <= high:
        raise CheckFailed(f"{where} {density:.2f} targets per beat, outside {low}..{high}")
    return density


def check_song(chart_path, length_sec, found_onsets, song):
    """Returns {level name: sync figure in ms}; raises CheckFailed on the first broken rule."""
    low, high = LIMITS["lengthSec"]
    if not low <= length_sec <= high:
        raise CheckFailed(f"the song lasts {length_sec:.1f} s, outside {low}..{high} s")
    chart, midi = chart_notes(chart_path)
    report, previous = {}, 0.0
    for level in charter.LEVELS:
        notes = chart.get(level.name, [])
        density = _check_level(level, notes, midi, length_sec, song)
        if density < previous - 1e-9:
            raise CheckFailed(f"{level.name}: fewer targets per beat than the difficulty below it")
        previous = density
        figure = onsets.sync_figure([t for t, _, _ in notes], found_onsets)
        if figure >= LIMITS["maxSyncMs"]:
            raise CheckFailed(f"{level.name}: notes lie {figure:.1f} ms from the audio's onsets (median)")
        report[level.name] = figure
    return report


def check_packed(exe, bin_path, chart_path):
    """`beat-kitchen notes` on the packed file must give back the charted notes of every difficulty."""
    chart, midi = chart_notes(chart_path)
    spt = midi.seconds_per_tick()
    for level in charter.LEVELS:
        result = subprocess.run([exe, "notes", bin_path, "--difficulty", level.name],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise CheckFailed(f"beat-kitchen notes failed on {bin_path}: {result.stderr.strip()}")
        got = json.loads(result.stdout)
        got = got.get("notes", got) if isinstance(got, dict) else got
        want = chart[level.name]
        if len(got) != len(want):
            raise CheckFailed(f"{level.name}: packed chart gives {len(got)} notes, charted {len(want)}")
        for note, (start, ticks, key) in zip(got, want):
            duration = ticks * spt if ticks > 86 else 0.0
            if (abs(note["timeAppear"] - start) > 1e-4 or abs(note["duration"] - duration) > 1e-4
                    or note["nodeID"] != key or note["stringIndex"] != 0):
                raise CheckFailed(f"{level.name}: packed note {note} differs from the chart ({start:.4f} s)")

"""The charter: writes a song's chart MIDI from the song's own notes.

One track per difficulty, every target on the difficulty's lane-0 key (the game makes targets only from
lane 0: key mod 12 == 0). Taps are TAP_TICKS long (the game reads notes of 86 ticks or less as taps);
long melody notes become holds. How many targets a difficulty gets:
  - SuperEasy, Easy, Normal: the most prominent melody onsets of each bar (downbeat, then mid-bar,
    then the other beats, then off-beats; long notes before short ones), about 0.5, 0.75 and 1 per beat;
  - Advanced: every melody onset;
  - SuperHard: every melody onset, plus the accompaniment's accented beats and off-beats where the
    melody rests or holds a note.
Every difficulty keeps a minimum gap between targets (counted from a hold's end), and nothing starts
in the first LEAD_IN_SEC seconds.
"""
from dataclasses import dataclass

from . import smf

TAP_TICKS = 60
LEAD_IN_SEC = 2.0
MIN_HOLD_SEC = 0.35
FILL_MIN_VELOCITY = 75    # softer accompaniment notes (ghost hi-hats) are too quiet to play to


@dataclass(frozen=True)
class Level:
    name: str
    key: int
    per_beat: float        # targets per beat chosen from the melody; 0 = every melody onset
    min_gap_sec: float     # least time from one target (or a hold's end) to the next
    hold_beats: float      # melody notes at least this long become holds
    off_beats: bool        # add the accompaniment's off-beats where the melody leaves room


LEVELS = (
    Level("SuperEasy", 60, 0.5, 0.80, 2.0, False),
    Level("Easy", 72, 0.75, 0.45, 1.5, False),
    Level("Normal", 84, 1.0, 0.30, 1.5, False),
    Level("Advanced", 96, 0.0, 0.20, 1.5, False),
    Level("SuperHard", 120, 0.0, 0.15, 3.0, True),
)


@dataclass
class Meter:
    ticks_per_quarter: int
    numerator: int
    denominator: int

    @property
    def compound(self):
        return self.denominator == 8 and self.numerator % 3 == 0 and self.numerator > 3

    @property
    def beat(self):
        """The felt beat in ticks: a dotted quarter in 6/8, 9/8, 12/8; otherwise the denominator's note."""
        unit = self.ticks_per_quarter * 4 // self.denominator
        return unit * 3 if self.compound else unit

    @property
    def bar(self):
        return self.ticks_per_quarter * 4 * self.numerator // self.denominator

    @property
    def beats_per_bar(self):
        return self.bar // self.beat

    def weight(self, tick):
        """How prominent a position in the bar is: downbeat 5, mid-bar 4, beat 3, half beat 2, else 1."""
        pos = tick % self.bar
        if pos == 0:
            return 5
        if self.beats_per_bar % 2 == 0 and pos % (self.bar // 2) == 0:
            return 4
        if pos % self.beat == 0:
            return 3
        sub = self.beat // 3 if self.compound else self.beat // 2
        return 2 if pos % sub == 0 else 1


@dataclass
class Target:
    tick: int
    length: int            # ticks; > 86 makes a hold


def melody_notes(track):
    """Monophonic melody: the highest note of each onset, cut where the next onset begins."""
    by_start = {}
    for start, end, key, _, _ in smf.notes(track):
        if start not in by_start or key > by_start[start][1]:
            by_start[start] = (end, key)
    starts = sorted(by_start)
    result = []
    for i, start in enumerate(starts):
        end = by_start[start][0]
        if i + 1 < len(starts):
            end = min(end, starts[i + 1])
        result.append((start, end))
    return result


def _pick_per_bar(notes, meter, per_beat):
    """The most prominent onsets of each bar, about per_beat per beat, the shortfall carried on."""
    bars = {}
    for note in notes:
        bars.setdefault(note[0] // meter.bar, []).append(note)
    chosen, carry = [], 0.0
    for bar in sorted(bars):
        want = per_beat * meter.beats_per_bar + carry
        count = max(0, min(len(bars[bar]), int(want + 0.5)))
        carry = max(-1.0, min(1.0, want - count))
        ranked = sorted(bars[bar], key=lambda n: (-meter.weight(n[0]) - (1 if n[1] - n[0] >= meter.beat else 0), n[0]))
        chosen.extend(ranked[:count])
    return sorted(chosen)


def _lay_out(candidates, level, meter, sec_per_tick, melody_ends):
    """Turns chosen onsets into taps and holds, keeping the minimum gap and the lead-in."""
    gap_ticks = level.min_gap_sec / sec_per_tick
    margin = max(gap_ticks, meter.beat / 4)
    targets, free_from = [], LEAD_IN_SEC / sec_per_tick
    for tick in candidates:
        if tick < free_from:
            continue
        end = melody_ends.get(tick)
        length = TAP_TICKS
        if end is not None and end - tick >= level.hold_beats * meter.beat:
            held = int(end - margin) - tick
            if held > 86 and held * sec_per_tick >= MIN_HOLD_SEC:
                length = held
        targets.append(Target(tick, length))
        free_from = tick + (length if length > 86 else 0) + gap_ticks
    return targets


def _fills(melody, accompaniment_onsets, meter):
    """Accented accompaniment onsets on the half-beat grid that fall inside a melody note or rest."""
    melody_starts = {start for start, _ in melody}
    half = meter.beat // 3 if meter.compound else meter.beat // 2
    return [t for t in accompaniment_onsets if t % half == 0 and t not in melody_starts]


def chart_level(level, melody, accompaniment_onsets, meter, sec_per_tick):
    melody_ends = {start: end for start, end in melody}
    if level.per_beat > 0:
        onsets = [start for start, _ in _pick_per_bar(melody, meter, level.per_beat)]
    else:
        onsets = [start for start, _ in melody]
    if not level.off_beats:
        return _lay_out(onsets, level, meter, sec_per_tick, melody_ends)
    # Holds first (from the melody alone), then off-beat fills only where they leave every melody onset in.
    base = _lay_out(onsets, level, meter, sec_per_tick, melody_ends)
    busy = [(t.tick, t.tick + (t.length if t.length > 86 else 0)) for t in base]
    gap = level.min_gap_sec / sec_per_tick
    fills = []
    for tick in _fills(melody, accompaniment_onsets, meter):
        if tick * sec_per_tick < LEAD_IN_SEC:
            continue
        if all(tick >= end + gap or tick + gap <= start for start, end in busy):
            fills.append(Target(tick, TAP_TICKS))
            busy.append((tick, tick))
    return sorted(base + fills, key=lambda t: t.tick)


def build_chart(render_midi, melody_track):
    """All five levels from the rendered MIDI; returns {level name: [Target]}."""
    ts = render_midi.time_signature()
    meter = Meter(render_midi.ticks_per_quarter, ts[0], ts[1])
    spt = render_midi.seconds_per_tick()
    melody = melody_notes(render_midi.tracks[melody_track])
    accompaniment = sorted({start for i, tr in enumerate(render_midi.tracks) if i != melody_track
                            for start, _, _, _, velocity in smf.notes(tr) if velocity >= FILL_MIN_VELOCITY})
    return {lv.name: chart_level(lv, melody, accompaniment, meter, spt) for lv in LEVELS}, meter


def write_chart(render_midi, chart, path):
    """Chart MIDI: a conductor track with the song's tempo and metre, then one track per difficulty."""
    conductor = [(0, d) for _, d in render_midi.tracks[0].events
                 if d[0] == 0xFF and d[1] in (0x51, 0x58)][:2]
    if not any(d[1] == 0x51 for _, d in conductor):
        conductor.insert(0, (0, smf.tempo_meta(render_midi.tempo_us())))
    tracks = [smf.Track(conductor)]
    for level in LEVELS:
        events = [(0, smf.meta(0x03, level.name.encode()))]
        for t in chart[level.name]:
            events.append((t.tick, bytes([0x90, level.key, 100])))
            events.append((t.tick + t.length, bytes([0x80, level.key, 0])))
        tracks.append(smf.Track(events))
    smf.write(smf.MidiFile(render_midi.ticks_per_quarter, tracks), path)

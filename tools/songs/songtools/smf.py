"""Standard MIDI Files for the song pipeline: read a file into absolute-tick events, write one back.

Events are kept as (tick, data) where data is the raw event without its delta time: channel messages
as their status and data bytes (running status expanded), meta events as FF type length data.
"""
import struct
from dataclasses import dataclass, field


@dataclass
class Track:
    events: list = field(default_factory=list)   # (tick, bytes), in file order


@dataclass
class MidiFile:
    ticks_per_quarter: int
    tracks: list                                  # of Track
    fmt: int = 1

    def tempo_us(self):
        """Microseconds per quarter note of the first tempo event (the game uses only that one)."""
        for track in self.tracks:
            for _, data in track.events:
                if data[0] == 0xFF and data[1] == 0x51:
                    return int.from_bytes(data[3:6], "big")
        return 500000

    def tempo_events(self):
        return [(t, d) for tr in self.tracks for t, d in tr.events if d[0] == 0xFF and d[1] == 0x51]

    def time_signature(self):
        """(numerator, denominator) of the first time signature, 4/4 when there is none."""
        for track in self.tracks:
            for _, data in track.events:
                if data[0] == 0xFF and data[1] == 0x58:
                    return data[3], 2 ** data[4]
        return 4, 4

    def seconds_per_tick(self):
        return self.tempo_us() / 1e6 / self.ticks_per_quarter


def _read_vlq(data, pos):
    value = 0
    for _ in range(4):
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos
    raise ValueError("variable-length number longer than 4 bytes")


def _vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def _read_track(chunk):
    events, pos, tick, status = [], 0, 0, 0
    while pos < len(chunk):
        delta, pos = _read_vlq(chunk, pos)
        tick += delta
        if chunk[pos] & 0x80:
            status = chunk[pos]
            pos += 1
        if status == 0xFF:
            length, start = _read_vlq(chunk, pos + 1)
            events.append((tick, bytes([0xFF, chunk[pos]]) + _vlq(length) + chunk[start:start + length]))
            pos = start + length
        elif status in (0xF0, 0xF7):
            length, start = _read_vlq(chunk, pos)
            pos = start + length          # system exclusive: the pipeline has no use for it
        else:
            size = 1 if status >> 4 in (0xC, 0xD) else 2
            events.append((tick, bytes([status]) + chunk[pos:pos + size]))
            pos += size
    return Track(events)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"MThd":
        raise ValueError(f"{path}: not a MIDI file")
    header_len = struct.unpack(">I", data[4:8])[0]
    fmt, count, division = struct.unpack(">HHH", data[8:14])
    if division & 0x8000:
        raise ValueError(f"{path}: frames-per-second timing is not supported")
    pos, tracks = 8 + header_len, []
    for _ in range(count):
        if data[pos:pos + 4] != b"MTrk":
            raise ValueError(f"{path}: bad track chunk")
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        tracks.append(_read_track(data[pos + 8:pos + 8 + length]))
        pos += 8 + length
    return MidiFile(division, tracks, fmt)


def _order(event):
    """Sort key within one tick: metas first, then note-offs before note-ons, so that a note ending where
    the next one of the same key starts is closed before the new one opens."""
    tick, data = event
    status = data[0]
    if status == 0xFF:
        rank = 3 if data[1] == 0x2F else 0
    elif status >> 4 == 0x8 or (status >> 4 == 0x9 and data[2] == 0):
        rank = 1
    elif status >> 4 == 0x9:
        rank = 2
    else:
        rank = 0
    return (tick, rank)


def write(midi, path):
    out = bytearray(b"MThd" + struct.pack(">IHHH", 6, midi.fmt, len(midi.tracks), midi.ticks_per_quarter))
    for track in midi.tracks:
        events = sorted((e for e in track.events if e[1][:2] != b"\xff\x2f"), key=_order)
        end = max((t for t, _ in track.events), default=0)
        body, last = bytearray(), 0
        for tick, data in events:
            body += _vlq(tick - last) + data
            last = tick
        body += _vlq(max(end - last, 0)) + b"\xff\x2f\x00"
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    with open(path, "wb") as f:
        f.write(out)


def notes(track):
    """The notes of a track as (start_tick, end_tick, key, channel, velocity), sorted by start.
    Pairs each note-off with the earliest open note-on of its key and channel."""
    open_notes, result = {}, []
    for tick, data in track.events:
        kind = data[0] >> 4
        if kind not in (0x8, 0x9) or data[0] == 0xFF:
            continue
        key = (data[0] & 0x0F, data[1])
        if kind == 0x9 and data[2] > 0:
            open_notes.setdefault(key, []).append((tick, data[2]))
        elif open_notes.get(key):
            start, velocity = open_notes[key].pop(0)
            result.append((start, tick, data[1], key[0], velocity))
    result.sort()
    return result


def meta(kind, payload):
    return bytes([0xFF, kind]) + _vlq(len(payload)) + payload


def tempo_meta(us_per_quarter):
    return meta(0x51, us_per_quarter.to_bytes(3, "big"))

#!/usr/bin/env python3
"""Cross-checks our chart reading against @tonejs/midi on the same MIDI files.

For each file: pack it with beat-kitchen, print its notes for every difficulty, and compare with
the notes @tonejs/midi reads from the MIDI bytes: the same keys at the same start times, the
same held lengths (ours are 0 for notes of at most 86 ticks). The two pair overlapping notes of
one key differently, so such files may differ without either being wrong.

usage: bench/content/compare-tonejs.py PATH/TO/beat-kitchen FILE.mid...
"""
import json, os, subprocess, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))
DIFFICULTIES = ["SuperEasy", "Easy", "Normal", "Advanced", "SuperHard"]


def ours(bk, mid):
    with tempfile.TemporaryDirectory() as tmp:
        packed = os.path.join(tmp, "chart.bin")
        subprocess.run([bk, "pack", mid, packed], check=True)
        notes = []
        for d in DIFFICULTIES:
            out = subprocess.run([bk, "notes", packed, "--difficulty", d], check=True, capture_output=True, text=True)
            notes += json.loads(out.stdout)
    return notes


def theirs(mid):
    out = subprocess.run(["node", os.path.join(here, "tonejs-parse.js"), "notes", mid], check=True,
                         capture_output=True, text=True, cwd=here)
    return json.loads(out.stdout)["notes"]


def compare(bk, mid):
    a = ours(bk, mid)
    b = theirs(mid)
    if len(a) != len(b):
        return f"{len(a)} notes here, {len(b)} in @tonejs/midi"
    key = lambda n: (n[0], round(n[1], 4))
    mine = sorted(((n["nodeID"], n["timeAppear"], n["duration"]) for n in a), key=key)
    tone = sorted(((n["midi"], n["time"], n["duration"] if n["durationTicks"] > 86 else 0.0) for n in b), key=key)
    for (k1, t1, d1), (k2, t2, d2) in zip(mine, tone):
        if k1 != k2 or abs(t1 - t2) > 1e-5 * max(1.0, t2) or abs(d1 - d2) > 1e-5 * max(1.0, d2):
            return f"differs: key {k1} at {t1:.6f} s for {d1:.6f} s here, key {k2} at {t2:.6f} s for {d2:.6f} s there"
    return f"same {len(a)} notes"


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 1
    failed = 0
    for mid in sys.argv[2:]:
        result = compare(os.path.abspath(sys.argv[1]), os.path.abspath(mid))
        failed += not result.startswith("same")
        print(f"{os.path.basename(mid)}: {result}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Builds the seed corpora for the content fuzz targets: a few tunes through abc2midi and small
# hand-made files that reach the rarer events, as raw MIDI (OUT/midi) and packed (OUT/cipher).
# Usage: fuzz/content/make-seeds.sh PATH/TO/beat-kitchen OUT
set -euo pipefail
bk="$1"
out="$2"
mkdir -p "$out/midi" "$out/cipher" "$out/abc"

cat > "$out/abc/scale.abc" <<'ABC'
X:1
T:Scale
M:4/4
L:1/8
Q:1/4=132
K:G
GABc defg | g2 f2 e2 d2 | (3cBA G4 z2 |
ABC
cat > "$out/abc/duet.abc" <<'ABC'
X:2
T:Duet
M:3/4
L:1/4
Q:1/4=90
K:D
V:1
d2 f | a3 | [df]2 z |
V:2
D,2 F, | A,3 | D,3 |
ABC
for f in "$out"/abc/*.abc; do
  abc2midi "$f" -o "$out/midi/$(basename "$f" .abc).mid" >/dev/null
done

python3 - "$out/midi" <<'PY'
import struct, sys
def vlq(v):
    out = [v & 0x7F]; v >>= 7
    while v: out.append((v & 0x7F) | 0x80); v >>= 7
    return bytes(reversed(out))
def smf(tracks, division=480, fmt=1):
    data = b'MThd' + struct.pack('>IHHH', 6, fmt, len(tracks), division)
    for t in tracks: data += b'MTrk' + struct.pack('>I', len(t)) + t
    return data
tempo = b'\x00\xff\x51\x03\x07\xa1\x20'
seeds = {
    'running_status': smf([tempo + b'\x00\x90\x48\x40\x60\x48\x00\x00\x4a\x40\x81\x00\x4a\x00\x00\xff\x2f\x00']),
    'all_channel_kinds': smf([b'\x00\xc0\x05\x00\xc9\x20\x00\xb0\x07\x64\x00\xe0\x00\x40\x00\xa0\x3c\x10'
                              b'\x00\xd0\x22\x00\x90\x54\x40\x70\x80\x54\x40\x00\xff\x2f\x00'], fmt=0),
    'meta_and_sysex': smf([tempo + b'\x00\xff\x03\x04Lead\x00\xff\x58\x04\x04\x02\x18\x08\x00\xff\x59\x02\x00\x00'
                           b'\x00\xf0\x05\x7e\x7f\x09\x01\xf7\x00\xff\x7f\x03\x43\x12\x00\x00\xff\x20\x01\x00'
                           b'\x00\xff\x01' + vlq(200) + b'x' * 200 + b'\x00\xff\x2f\x00',
                           b'\x00\x90\x60\x40\x83\x60\x80\x60\x40\x00\xff\x2f\x00']),
    'nested_notes': smf([b'\x00\x90\x48\x40\x10\x90\x48\x40\x10\x4c\x40\x10\x4c\x00\x10\x48\x00\x10\x48\x00\x00\xff\x2f\x00',
                         b'\x00\x90\x78\x40\x81\x00\x80\x78\x00']),
}
for name, data in seeds.items():
    open(f'{sys.argv[1]}/{name}.mid', 'wb').write(data)
PY

for f in "$out"/midi/*.mid; do
  "$bk" pack "$f" "$out/cipher/$(basename "$f" .mid).bin"
done
rm -r "$out/abc"
echo "seeds: $(ls "$out/midi" | wc -l) MIDI, $(ls "$out/cipher" | wc -l) packed"

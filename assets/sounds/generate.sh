#!/usr/bin/env bash
# Makes the game's sound effects from scratch with sox (no recorded samples): 48 kHz,
# 16-bit stereo WAV, normalised with headroom. Run from anywhere; writes beside itself.
#   random.wav      the roulette's highlight step: a short bright blip
#   gotNewItem.wav  landing on a reward: a rising major arpeggio with a soft tail
#   hit.wav         a hit: a crisp wooden tick
#   miss.wav        a miss: a low falling buzz
#   tap.wav         a tap on a button: a soft, short pop
#   tick.wav        the calibration's metronome: a sharp click with a clear start
set -euo pipefail
cd "$(dirname "$0")"
# -D: no dither; -R: the same noise on every run, so the files come out identical.
sox() { command sox -D -R "$@"; }
mono=(-r 48000 -c 1)  # the synthesiser works in mono; each file ends as stereo
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Two partials: a fifth above 1760 Hz gives the blip its glassy edge.
sox "${mono[@]}" -n -b 16 random.wav synth 0.06 sine 1760 synth 0.06 sine mix 2637 \
    fade q 0.002 0.06 0.045 gain -n -6 channels 2

# C5 E5 G5 C6, each with its octave, 70 ms apart.
for f in 523.25:1046.5:0.00 659.25:1318.5:0.07 783.99:1568.0:0.14 1046.50:2093.0:0.21; do
  IFS=: read -r hz octave at <<<"$f"
  sox "${mono[@]}" -n -b 16 "$tmp/note-$hz.wav" synth 0.45 triangle "$hz" synth 0.45 sine mix "$octave" \
      fade q 0.005 0.45 0.38 pad "$at" 0.2
done
sox -m "$tmp"/note-*.wav "$tmp/arpeggio.wav"
sox "$tmp/arpeggio.wav" gotNewItem.wav reverb 30 50 60 gain -n -4 channels 2

# Pink noise through a ringing band: short and woody.
sox "${mono[@]}" -n -b 16 hit.wav synth 0.035 pinknoise synth 0.035 sine amod 1200 \
    fade q 0.0005 0.035 0.03 highpass 900 gain -n -3 channels 2

# A sawtooth falling from 220 to 90 Hz, darkened and shaken.
sox "${mono[@]}" -n -b 16 miss.wav synth 0.32 sawtooth 220:90 fade q 0.005 0.32 0.2 lowpass 900 tremolo 28 40 \
    gain -n -5 channels 2

# A sine dropping an octave in 40 ms: a pop rather than a click.
sox "${mono[@]}" -n -b 16 tap.wav synth 0.04 sine 900:450 fade q 0.001 0.04 0.03 gain -n -10 channels 2

# A bright sine with an instant attack: the sound starts on its first sample, so a beat is
# heard exactly when it is played.
sox "${mono[@]}" -n -b 16 tick.wav synth 0.03 sine 2000 fade h 0 0.03 0.025 gain -n -4 channels 2

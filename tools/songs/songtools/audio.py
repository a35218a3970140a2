"""MIDI → WAV → MP3, and MP3 → samples for the sync check.

fluidsynth renders with the General MIDI soundfont faster than real time; sox peak-normalises; lame
encodes VBR with its LAME tag, which tells a gapless decoder (libmpg123, the game's, and lame --decode)
how many priming samples to drop, so sample 0 of the decoded MP3 is tick 0 of the MIDI.
"""
import array
import os
import subprocess
import wave

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SAMPLE_RATE = 44100
PEAK_DBFS = -1.0
LAME_QUALITY = "4"        # VBR -V4: about 165 kbit/s for these arrangements


def _run(cmd):
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed ({result.returncode}):\n{result.stderr[-2000:]}")
    return result


def render(midi_path, wav_path):
    """Float render (no clipping whatever the mix), then normalised to 16-bit at PEAK_DBFS."""
    raw = wav_path + ".float.wav"
    _run(["fluidsynth", "-q", "-n", "-i", "-g", "0.5", "-r", str(SAMPLE_RATE), "-O", "float", "-T", "wav",
          "-F", raw, SOUNDFONT, midi_path])
    _run(["sox", "-R", raw, "-b", "16", wav_path, "gain", "-n", str(PEAK_DBFS)])  # -R: repeatable dither
    os.remove(raw)


def encode(wav_path, mp3_path):
    _run(["lame", "--silent", "-V", LAME_QUALITY, "-q", "2", wav_path, mp3_path])


def decode_mono(mp3_path, wav_path):
    """Decodes gaplessly and returns (samples as a float array in -1..1, sample rate)."""
    _run(["lame", "--silent", "--decode", mp3_path, wav_path])
    return read_wav_mono(wav_path)


def read_wav_mono(wav_path):
    with wave.open(wav_path, "rb") as w:
        if w.getsampwidth() != 2:
            raise RuntimeError(f"{wav_path}: expected 16-bit samples")
        channels, rate = w.getnchannels(), w.getframerate()
        pcm = array.array("h", w.readframes(w.getnframes()))
    if channels == 2:
        mono = array.array("f", ((a + b) / 65536.0 for a, b in zip(pcm[0::2], pcm[1::2])))
    else:
        mono = array.array("f", (a / 32768.0 for a in pcm))
    return mono, rate

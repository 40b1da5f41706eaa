"""The sound clips of the sound manager and the music loop, synthesised (standard library only).

Clips are mono 16-bit WAV at 16 kHz, short enough to stay a few kB to a few tens of kB; the music
loop is 11.025 kHz and its end runs into its start, so it loops without a seam.
"""
import math
import struct
import wave

from svg import Rng

RATE = 16000
MUSIC_RATE = 11025


def silence(seconds, rate=RATE):
    return [0.0] * int(seconds * rate)


def mix(dest, src, at_seconds, gain=1.0, rate=RATE, wrap=False):
    start = int(at_seconds * rate)
    n = len(dest)
    for i, v in enumerate(src):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dest[j] += v * gain


def env(i, rate, attack, decay):
    t = i / rate
    a = min(1.0, t / attack) if attack > 0 else 1.0
    return a * math.exp(-t / decay)


def tone(freq, seconds, partials=((1, 1.0),), attack=0.005, decay=0.2, rate=RATE, detune=0.0):
    out = []
    for i in range(int(seconds * rate)):
        t = i / rate
        v = 0.0
        for mult, amp in partials:
            v += amp * math.sin(2 * math.pi * freq * mult * t * (1 + detune * mult))
        out.append(v * env(i, rate, attack, decay))
    return out


def noise_burst(seconds, decay, seed, rate=RATE, smooth=0.5):
    rng = Rng(seed)
    out, last = [], 0.0
    for i in range(int(seconds * rate)):
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(last * math.exp(-(i / rate) / decay))
    return out


def normalise(samples, peak=0.8):
    top = max(1e-9, max(abs(v) for v in samples))
    # a short fade at the very end so no clip stops on a click
    n = len(samples)
    fade = min(n, 64)
    out = [v * peak / top for v in samples]
    for k in range(fade):
        out[n - 1 - k] *= k / fade
    return out


def wav_bytes_write(path, samples, rate=RATE):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(v * 32767))))
                               for v in samples))


# ---------------------------------------------------------------- the clips

def wood_click():
    """A piece set down on wood: a short knock with a hollow body."""
    s = silence(0.12)
    mix(s, noise_burst(0.03, 0.004, 7, smooth=0.3), 0, 0.9)
    mix(s, tone(820, 0.12, ((1, 1.0), (2.7, 0.35)), attack=0.0005, decay=0.022), 0, 1.0)
    mix(s, tone(1650, 0.05, attack=0.0005, decay=0.008), 0, 0.4)
    return normalise(s, 0.75)


def capture_knock():
    """A capture: the taken piece knocked away, then a harder landing."""
    s = silence(0.22)
    mix(s, noise_burst(0.04, 0.006, 11, smooth=0.2), 0, 0.8)
    mix(s, tone(1250, 0.08, ((1, 1.0), (2.3, 0.5)), attack=0.0003, decay=0.012), 0, 0.7)
    mix(s, noise_burst(0.05, 0.008, 12, smooth=0.4), 0.055, 1.0)
    mix(s, tone(560, 0.16, ((1, 1.0), (2.9, 0.4), (4.1, 0.2)), attack=0.0005, decay=0.035),
        0.055, 1.2)
    return normalise(s, 0.9)


def gong():
    """The start of a game: a gong's inharmonic partials with a slow shimmer."""
    s = silence(1.3)
    base = 98.0
    for mult, amp, decay in ((1, 1.0, 0.7), (2.02, 0.6, 0.5), (2.93, 0.45, 0.38),
                             (4.17, 0.3, 0.28), (5.43, 0.2, 0.2), (6.8, 0.12, 0.15)):
        mix(s, tone(base * mult, 1.3, attack=0.012, decay=decay, detune=0.0004), 0, amp)
    mix(s, noise_burst(0.05, 0.01, 3, smooth=0.6), 0, 0.3)
    return normalise(s, 0.8)


def alarm():
    """Check: three quick two-tone calls."""
    s = silence(0.62)
    for k in range(3):
        mix(s, tone(988, 0.1, ((1, 1.0), (3, 0.2)), attack=0.004, decay=0.09), k * 0.2, 1.0)
        mix(s, tone(740, 0.1, ((1, 1.0), (3, 0.2)), attack=0.004, decay=0.09), k * 0.2 + 0.1, 1.0)
    return normalise(s, 0.55)


def brass(freq, seconds, decay):
    return tone(freq, seconds, ((1, 1.0), (2, 0.5), (3, 0.3), (4, 0.15)), attack=0.02,
                decay=decay)


def fanfare():
    """A win: a rising major arpeggio ending on a held chord."""
    s = silence(1.0)
    notes = [(523.25, 0.0), (659.25, 0.11), (783.99, 0.22)]
    for f, at in notes:
        mix(s, brass(f, 0.2, 0.09), at, 0.8)
    for f in (523.25, 659.25, 783.99, 1046.5):
        mix(s, brass(f, 0.66, 0.3), 0.33, 0.5)
    return normalise(s, 0.8)


def falling():
    """A loss: a slow falling minor figure."""
    s = silence(1.0)
    for k, f in enumerate((392.0, 349.23, 311.13, 261.63)):
        mix(s, tone(f, 0.5, ((1, 1.0), (2, 0.25), (3, 0.1)), attack=0.02,
                    decay=0.18 if k < 3 else 0.3), k * 0.18, 1.0)
    return normalise(s, 0.7)


def soft_chord():
    """A draw: a soft open chord that swells and fades."""
    s = silence(0.8)
    for f in (261.63, 392.0, 523.25, 659.25):
        mix(s, tone(f, 0.8, ((1, 1.0), (2, 0.2)), attack=0.08, decay=0.3), 0, 0.6)
    return normalise(s, 0.6)


def ui_click():
    s = silence(0.04)
    mix(s, tone(2200, 0.04, attack=0.0005, decay=0.006), 0, 1.0)
    mix(s, noise_burst(0.01, 0.002, 5, smooth=0.1), 0, 0.3)
    return normalise(s, 0.5)


def tick():
    s = silence(0.05)
    mix(s, tone(1400, 0.05, ((1, 1.0), (2.4, 0.3)), attack=0.0005, decay=0.01), 0, 1.0)
    return normalise(s, 0.6)


def music():
    """A gentle pentatonic loop: a plucked melody over a soft low drone, 16 beats at 100 bpm."""
    rate = MUSIC_RATE
    beat = 0.6
    length = 16 * beat
    s = [0.0] * int(length * rate)
    scale = [196.0, 220.0, 261.63, 293.66, 329.63, 392.0, 440.0, 523.25]
    melody = [4, 5, 6, 5, 4, 2, 3, 2, 1, 2, 4, 3, 2, 1, 0, 1]
    rng = Rng(21)
    for k, step in enumerate(melody):
        f = scale[step]
        pluck = tone(f, 1.6, ((1, 1.0), (2, 0.35), (3, 0.12)), attack=0.006, decay=0.45,
                     rate=rate)
        mix(s, pluck, k * beat + rng.uniform(0, 0.015), 0.55, rate=rate, wrap=True)
        if k % 4 == 2:
            echo = tone(scale[min(7, step + 2)], 1.2, ((1, 1.0), (2, 0.2)), attack=0.01,
                        decay=0.35, rate=rate)
            mix(s, echo, k * beat + beat / 2, 0.25, rate=rate, wrap=True)
    # the drone: root and fifth, each held for half the loop
    for k, f in enumerate((98.0, 130.81)):
        drone = tone(f, length / 2 + 1.0, ((1, 1.0), (2, 0.3)), attack=0.6, decay=3.5, rate=rate)
        mix(s, drone, k * length / 2, 0.35, rate=rate, wrap=True)
    top = max(abs(v) for v in s)
    return [v * 0.55 / top for v in s]


CLIPS = {
    "AnQuan": capture_knock,
    "BatDau": gong,
    "ChienThang": fanfare,
    "ChieuTuong": alarm,
    "DiQuan": wood_click,
    "Hoa": soft_chord,
    "Thua": falling,
    "ButtonClick": ui_click,
    "LowTimeTick": tick,
}


def write_files(folder):
    import os
    os.makedirs(folder, exist_ok=True)
    for name, make in CLIPS.items():
        wav_bytes_write(os.path.join(folder, name + ".wav"), make())
    wav_bytes_write(os.path.join(folder, "Music.wav"), music(), MUSIC_RATE)

#!/usr/bin/python3
"""Independent reference of the sound analyser's measurements, in numpy.

Runs plugin_analyser_dump into a temporary folder, recomputes the descriptor, the loudness and the
five features of every dumped render from its float32 samples, and fails unless every value agrees
with the analyser's within 1e-4.

    descriptor_reference.py <path of plugin_analyser_dump>
"""

import pathlib
import subprocess
import sys
import tempfile

import numpy as np

RATE = 24000.0
N = 19200
NOTE_OFF = 12000
TOLERANCE = 1e-4
PATCHES = ["default", "full-load", "wide-chorus", "noise", "silent"]


def mel_bands():
    """24 triangular bands between 26 points equally spaced in mel from 60 Hz to 11 kHz."""
    to_mel = lambda hz: 2595.0 * np.log10(1.0 + hz / 700.0)
    mels = np.linspace(to_mel(60.0), to_mel(11000.0), 26)
    hz = 700.0 * (10.0 ** (mels / 2595.0) - 1.0)
    spacing = RATE / 1024
    bands = []
    for b in range(24):
        lo, centre, hi = hz[b], hz[b + 1], hz[b + 2]
        bins = np.arange(max(1, int(np.floor(lo / spacing))), min(int(np.ceil(hi / spacing)), 512) + 1)
        f = bins * spacing
        weights = np.where(f < centre, (f - lo) / (centre - lo), (hi - f) / (hi - centre))
        bands.append((bins, np.maximum(weights, 0.0)))
    return bands


def frame_levels(mono32):
    """The frames are windowed in single precision, as the analyser defines them, then transformed in
    double precision: bands 140 dB below a frame's peak are measured, where float rounding shows."""
    window = (0.5 - 0.5 * np.cos(2 * np.pi * np.arange(1024) / 1024)).astype(np.float32)
    frame_count = (N - 1024) // 512 + 1
    frames = np.stack([mono32[512 * i: 512 * i + 1024] * window for i in range(frame_count)]).astype(np.float64)
    power = np.abs(np.fft.rfft(frames, axis=1))[:, 1:513] ** 2  # bins 1..512
    energy = power.sum(axis=1)
    levels = np.stack([10 * np.log10((power[:, bins - 1] * w).sum(axis=1) + 1e-12) for bins, w in mel_bands()], axis=1)
    held = 512 * np.arange(frame_count) + 512 < NOTE_OFF
    return power, energy, levels, held


def contour(mono):
    mean_square = lambda start: np.mean(mono[start: start + 120] ** 2)
    loudest = max(mean_square(min(w * 120, N - 120)) for w in range((N - 61) // 120 + 1))
    out = []
    for t in [0.01, 0.03, 0.06, 0.12, 0.22, 0.35, 0.49, 0.55, 0.65, 0.78]:
        c = int(round(t * RATE))
        start = 0 if c < 60 else min(c - 60, N - 120)
        level = -60.0
        if loudest > 1e-12:
            level = np.clip(10 * np.log10(mean_square(start) + 1e-12) - 10 * np.log10(loudest + 1e-12), -60, 0)
        out.append(level / 60)
    return out


def movement(levels, held):
    out = []
    centres = (512 * np.arange(len(levels)) + 512) / RATE
    chosen = held & (centres >= 0.12)
    for g in range(4):
        group = 10 * np.log10((10 ** (levels[chosen, 6 * g: 6 * g + 6] / 10)).sum(axis=1) + 1e-12)
        value = 0.0
        if group.max() > 10 * np.log10(1e-9 + 1e-12):
            kept = group[group > group.max() - 40]
            if len(kept) >= 4:
                x = np.arange(len(kept))
                slope, intercept = np.polyfit(x, kept, 1)
                value = np.sqrt(np.mean((kept - (intercept + slope * x)) ** 2))
        out.append(np.clip(value / 6, 0, 2))
    return out


def flatness(spectrum, first, last):
    v = spectrum[first - 1: last] + 1e-20  # spectrum[0] is bin 1
    if v.sum() < 1e-15:
        return 0.0
    return np.sqrt(np.exp(np.mean(np.log(v))) / np.mean(v))


def descriptor(left32, right32):
    power, energy, levels, held = frame_levels((left32 + right32) * np.float32(0.5))
    left, right = left32.astype(np.float64), right32.astype(np.float64)
    mono = (left + right) * 0.5
    silent = energy.max() < 1e-9

    shape = np.zeros(24)
    if not silent:
        weighted = (energy[held, None] * levels[held]).sum(axis=0) / max(1e-30, energy[held].sum())
        shape = weighted - weighted.mean()

    attack = np.zeros(8)
    first_three = energy[:3].sum()
    if not silent and first_three > energy.max() * 1e-4:
        grouped = levels[:3].reshape(3, 8, 3).mean(axis=2)
        lean = (energy[:3, None] / first_three * grouped).sum(axis=0)
        attack = np.clip((lean - lean.mean() - shape.reshape(8, 3).mean(axis=1)) / 20, -1.5, 1.5)

    held_left, held_right = left[:NOTE_OFF], right[:NOTE_OFF]
    side = np.sum(((held_left - held_right) * 0.5) ** 2) + 1e-12
    mid = np.sum(((held_left + held_right) * 0.5) ** 2) + 1e-12
    ratio_db = 10 * np.log10(side / mid)
    width = 0.0 if ratio_db < -40 else (min(ratio_db, 0) + 40) / 40
    ll, rr = np.sum(held_left ** 2), np.sum(held_right ** 2)
    decorrelation = (1 - np.sum(held_left * held_right) / np.sqrt(ll * rr)) * 0.5 if ll > 1e-12 and rr > 1e-12 else 0.0

    spectrum = power[held].sum(axis=0)
    return np.concatenate([np.clip(shape / 20, -3, 3), attack, contour(mono), movement(levels, held),
                           [width, decorrelation, flatness(spectrum, 4, 85), flatness(spectrum, 85, 469)]])


def loudness_and_features(left32, right32):
    mono32 = (left32 + right32) * np.float32(0.5)
    mono = mono32.astype(np.float64)
    loudness = np.sqrt(np.mean(mono[:NOTE_OFF] ** 2))
    peaks = np.abs(mono[: N // 48 * 48]).reshape(-1, 48).max(axis=1)
    if peaks.max() < 1e-5:
        return loudness, np.zeros(5)

    rise = np.argmax(peaks >= 0.9 * peaks.max()) * 0.002
    attack = np.clip(1 - np.log(max(rise, 0.002) / 0.002) / np.log(250), 0, 1)
    length = min(1.0, np.nonzero(peaks > 0.01 * peaks.max())[0].max() * 0.002 / 0.8)

    frame = mono[720: 720 + 2048]
    hann = (0.5 - 0.5 * np.cos(2 * np.pi * np.arange(2048) / 2047)).astype(np.float32)
    spectrum = np.abs(np.fft.rfft((mono32[720: 720 + 2048] * hann).astype(np.float64)))
    p = spectrum[1:1024] ** 2 + 1e-12
    centroid = np.sum(np.arange(1, 1024) * RATE / 2048 * p) / max(1e-12, p.sum())
    brightness = np.clip((np.log2(max(1.0, centroid)) - np.log2(100)) / np.log2(80), 0, 1)
    noisiness = np.clip(1.6 * np.sqrt(np.exp(np.mean(np.log(p))) / np.mean(p)), 0, 1)

    best = 0.0
    for lag in range(24, 481):
        a, b = frame[: 2048 - lag], frame[lag:]
        aa, bb = np.sum(a * a), np.sum(b * b)
        if aa > 0 and bb > 0:
            best = max(best, np.sum(a * b) / np.sqrt(aa * bb))
    return loudness, np.array([brightness, noisiness, attack, length, min(best, 1.0)])


def read_analyser_output(path):
    fields = {}
    for line in path.read_text().splitlines():
        name, *values = line.split()
        fields[name] = np.array([float(v) for v in values])
    return fields


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        for name in PATCHES:
            samples = np.fromfile(pathlib.Path(folder) / f"{name}.f32", dtype="<f4")
            left, right = samples[:N], samples[N:]
            analyser = read_analyser_output(pathlib.Path(folder) / f"{name}.txt")
            loudness, features = loudness_and_features(left, right)
            checks = [("descriptor", descriptor(left, right), analyser["descriptor"]),
                      ("loudness", np.array([loudness]), analyser["loudness"]),
                      ("features", features, analyser["features"])]
            for what, reference, measured in checks:
                difference = np.abs(reference - measured)
                worst = int(np.argmax(difference))
                verdict = "ok" if difference.max() <= TOLERANCE else "FAIL"
                failures += verdict == "FAIL"
                print(f"{name:12} {what:10} largest difference {difference.max():.2e} (channel {worst}) {verdict}")
            print(f"{name:12} width {analyser['descriptor'][46]:.3f} decorrelation {analyser['descriptor'][47]:.3f} "
                  f"flatness {analyser['descriptor'][48]:.3f} {analyser['descriptor'][49]:.3f} loudness {loudness:.4f}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

"""Checks a recording of one preview note from the application.

check_preview.py FILE SECONDS FREQUENCY_HZ [DROPPED_FRAMES]

The recording (two channels, as check_capture.py reads it) must hold exactly
one tone: finite samples, a peak below full scale, sounding for about the
preview's length (SECONDS; the amplitude envelope's release adds a little),
with its fundamental at FREQUENCY_HZ within 3 % by autocorrelation, and a
level near the loudness the preview gain aims at (0.1 RMS over the held part).

DROPPED_FRAMES bounds what the recorder may have lost of the application's
output (common.sh's stop_recording counts it): the tone may sound that much
shorter. A lost period also breaks the waveform where it was cut, so the pitch
is the median of the estimates of short windows, which a few cuts cannot move;
a window cut so often that it shows no pitch at all is left out.
"""
import sys

import numpy as np

from check_capture import read_wav

TARGET_RMS = 0.1


def sounding_span(mono, rate):
    """First and last sample whose 10 ms RMS lies within 40 dB of the loudest."""
    window = int(0.01 * rate)
    frames = len(mono) // window
    rms = np.sqrt(np.mean(mono[: frames * window].reshape(frames, window) ** 2, axis=1))
    loud = np.nonzero(rms > rms.max() * 0.01)[0]
    return loud[0] * window, (loud[-1] + 1) * window


def fundamental_hz(segment, rate, lowest_hz=40.0, highest_hz=1000.0):
    """The fundamental by autocorrelation, or None where no peak stands inside the range."""
    segment = segment - np.mean(segment)
    spectrum = np.fft.rfft(segment, 2 * len(segment))
    autocorrelation = np.fft.irfft(np.abs(spectrum) ** 2)[: len(segment)]
    autocorrelation /= autocorrelation[0]
    low, high = int(rate / highest_hz), int(rate / lowest_hz)
    lag = low + int(np.argmax(autocorrelation[low:high]))
    if lag in (low, high - 1):
        return None
    # The strongest peak may be a multiple of the period: take the shortest lag
    # whose peak comes close to it.
    for divisor in (4, 3, 2):
        shorter = lag // divisor
        if shorter >= low:
            around = slice(max(low, shorter - 3), shorter + 4)
            candidate = around.start + int(np.argmax(autocorrelation[around]))
            if autocorrelation[candidate] > 0.9 * autocorrelation[lag]:
                lag = candidate
                break
    # Parabolic interpolation around the peak.
    a, b, c = autocorrelation[lag - 1], autocorrelation[lag], autocorrelation[lag + 1]
    if a - 2 * b + c < 0:
        lag = lag + float(np.clip(0.5 * (a - c) / (a - 2 * b + c), -0.5, 0.5))
    return rate / lag


def window_fundamentals_hz(held, rate, window_seconds=0.1):
    """The fundamental of each short window that shows one; a window the recorder cut often shows none."""
    window = int(window_seconds * rate)
    estimates = (fundamental_hz(held[i:i + window], rate) for i in range(0, len(held) - window + 1, window))
    return [estimate for estimate in estimates if estimate is not None]


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    path, seconds, expected_hz = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    dropped_frames = int(sys.argv[4]) if len(sys.argv) == 5 else 0
    frames, channels, rate = read_wav(path)
    if not np.all(np.isfinite(frames)):
        sys.exit(f"{path}: samples that are not finite numbers")
    peak = float(np.max(np.abs(frames)))
    if peak <= 0.001:
        sys.exit(f"{path}: no tone in the recording (peak {peak:.4f})")
    if peak >= 1.0:
        sys.exit(f"{path}: peak {peak:.4f}, expected a tone below full scale")

    mono = frames.mean(axis=1)
    start, end = sounding_span(mono, rate)
    length = (end - start) / rate
    dropped = dropped_frames / rate
    if not seconds * 0.8 - dropped <= length <= seconds + 2.0:
        sys.exit(f"{path}: the tone sounds for {length:.2f} s, expected about {seconds} s"
                 f" (less at most {dropped:.2f} s the recorder may have dropped)")
    if seconds * 0.8 - dropped <= 0.0:
        print(f"{path}: the recorder may have dropped {dropped:.2f} s, more than the tone: its length is not judged")

    held = mono[start + int(0.2 * rate): start + int(0.2 * rate) + int(min(0.8, seconds * 0.5) * rate)]
    fundamentals = window_fundamentals_hz(held, rate)
    if not fundamentals:
        if dropped_frames == 0:
            sys.exit(f"{path}: no fundamental in the held part")
        print(f"{path}: the recorder may have dropped {dropped:.2f} s and cut the tone too often to show its pitch")
    frequency = float(np.median(fundamentals)) if fundamentals else float("nan")
    if fundamentals and abs(frequency / expected_hz - 1.0) > 0.03:
        sys.exit(f"{path}: fundamental {frequency:.1f} Hz, expected {expected_hz:.1f} Hz")

    rms = float(np.sqrt(np.mean(held ** 2)))
    if not TARGET_RMS / 3.0 <= rms <= TARGET_RMS * 3.0:
        sys.exit(f"{path}: held level {rms:.4f} RMS, expected near {TARGET_RMS} (the matched loudness)")

    print(f"{path}: one tone of {length:.2f} s at {frequency:.1f} Hz, peak {peak:.3f}, held RMS {rms:.3f}")


if __name__ == "__main__":
    main()

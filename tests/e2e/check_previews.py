"""Checks the level of every preview in a recording of the application.

check_previews.py FILE MINIMUM_PREVIEWS [MASTER_LEVEL | --peaks-only] [--dropped FRAMES]

The recording (two channels, as check_capture.py reads it) is cut into the
stretches where the application sounds, apart from one another by at least a
quarter of a second of silence; each stretch is one preview, or previews that
followed one another. Every stretch must peak at or below -1 dBFS on both
channels, and the RMS of its mono mix over its loudest half second must lie
within 3 dB of the level the preview gain matches (0.1 RMS). At least
MINIMUM_PREVIEWS stretches must be found.

The master level scales a matched preview as it scales everything else: with
MASTER_LEVEL (the linear gain the previews played at; 0.5012, -6 dB, is the
default) the matched level and the ceiling move by its change from the default
(the ceiling only up). Whatever the master, no sample may pass the engine's
clipper's 0.999.

With --peaks-only the previews' levels are not compared with the matched
level: where the master is raised so far that the clipper flattens them, only
their peaks are checked.

--dropped gives what the recorder may have lost of the application's output
(common.sh's stop_recording counts it). A lost period is cut out of the
recording, so a preview comes out shorter; where it comes out shorter than the
half second its level is measured over, the silence after it would be measured
with it, and with frames lost that says nothing of the level it played at: such
a stretch is checked for its peaks only, and said so.
"""
import sys

import numpy as np

from check_capture import read_wav

TARGET_RMS = 0.1
TOLERANCE_DB = 3.0
CEILING = 10 ** (-1.0 / 20.0)
DEFAULT_MASTER = 0.5012
CLIPPER_CEILING = np.float32(0.999)  # the engine writes float samples; the recording keeps them
SOUNDING_RMS = 0.001  # -60 dBFS over 10 ms
GAP_SECONDS = 0.25
SHORTEST_SECONDS = 0.05


def stretches(mono, rate):
    window = int(0.01 * rate)
    frames = len(mono) // window
    rms = np.sqrt(np.mean(mono[: frames * window].reshape(frames, window) ** 2, axis=1))
    loud = np.nonzero(rms > SOUNDING_RMS)[0]
    if len(loud) == 0:
        return []
    found, first, last = [], loud[0], loud[0]
    for index in loud[1:]:
        if (index - last) * window > GAP_SECONDS * rate:
            found.append((first * window, (last + 1) * window))
            first = index
        last = index
    found.append((first * window, (last + 1) * window))
    return [(a, b) for a, b in found if b - a >= SHORTEST_SECONDS * rate]


def loudest_half_second_rms(mono, rate):
    """A stretch shorter than half a second is measured with the silence after it, as the analyser does."""
    window = int(0.5 * rate)
    squares = np.zeros(max(len(mono), window))
    squares[: len(mono)] = mono.astype(np.float64) ** 2
    sums = np.convolve(squares, np.ones(window), mode="valid")
    return float(np.sqrt(max(0.0, sums.max()) / window))


def decibels(value):
    return 20.0 * np.log10(max(value, 1e-9))


def main():
    arguments, dropped = sys.argv[1:], 0
    if "--dropped" in arguments[:-1]:
        at = arguments.index("--dropped")
        dropped = int(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) not in (2, 3):
        sys.exit(__doc__)
    path, minimum = arguments[0], int(arguments[1])
    peaks_only = len(arguments) == 3 and arguments[2] == "--peaks-only"
    master = float(arguments[2]) if len(arguments) == 3 and not peaks_only else DEFAULT_MASTER
    if not master > 0.0:
        sys.exit(f"master level {master}: previews at silence cannot be measured")
    target = TARGET_RMS * master / DEFAULT_MASTER
    ceiling = CEILING * max(1.0, master / DEFAULT_MASTER)
    frames, channels, rate = read_wav(path)
    if channels != 2:
        sys.exit(f"{path}: {channels} channels, expected 2")
    if not np.all(np.isfinite(frames)):
        sys.exit(f"{path}: samples that are not finite numbers")
    mono = frames.mean(axis=1)
    found = stretches(mono, rate)
    failures = []
    for number, (start, end) in enumerate(found, 1):
        peak = float(np.max(np.abs(frames[start:end])))
        rms = loudest_half_second_rms(mono[start:end], rate)
        offset = decibels(rms / target)
        print(f"preview {number} at {start / rate:.2f} s for {(end - start) / rate:.2f} s: loudest 0.5 s "
              f"{rms:.4f} RMS ({offset:+.1f} dB), peak {peak:.3f} ({decibels(peak):+.1f} dBFS)")
        if peak > CLIPPER_CEILING:
            failures.append(f"preview {number} peaks at {peak:.6f}, past the clipper's {CLIPPER_CEILING:.3f}")
        if peaks_only:
            continue
        if dropped > 0 and end - start < int(0.5 * rate):
            print(f"preview {number}: {(end - start) / rate:.2f} s recorded, with up to {dropped} frames lost: "
                  "its level is not measured")
            continue
        if peak > ceiling:
            failures.append(f"preview {number} peaks at {decibels(peak):+.1f} dBFS, above {decibels(ceiling):+.1f} dBFS")
        if abs(offset) > TOLERANCE_DB:
            failures.append(f"preview {number} plays {offset:+.1f} dB from the matched level at master {decibels(master):+.1f} dB")
    if len(found) < minimum:
        failures.append(f"{len(found)} previews sound in the recording, expected at least {minimum}")
    if failures:
        sys.exit(f"{path}: " + "; ".join(failures))


if __name__ == "__main__":
    main()

"""Checks a WAV file recorded from the application.

check_capture.py FILE RATE SECONDS [--audible]

The file must hold two channels at RATE, at least SECONDS long less one
JACK period, with every sample a finite number within -1..1. With --audible
it must also hold a sound: an RMS level of at least AUDIBLE_RMS over the
recording, and a peak below full scale (a sound pinned at full scale is
clipped or runaway, not played).
"""
import struct
import sys

import numpy as np

AUDIBLE_RMS = 0.01  # -40 dBFS
SAMPLE_FORMATS = {(1, 16): np.int16, (1, 32): np.int32, (3, 32): np.float32}


def read_wav(path):
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path}: no format or data chunk")
    tag, channels, rate, bits = fmt
    if (tag, bits) not in SAMPLE_FORMATS:
        sys.exit(f"{path}: unexpected sample format {tag}/{bits}")
    frames = np.frombuffer(samples, dtype=SAMPLE_FORMATS[(tag, bits)]).reshape(-1, channels)
    if tag == 1:
        frames = frames.astype(np.float64) / float(2 ** (bits - 1))
    return frames, channels, rate


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[4:] not in ([], ["--audible"]):
        sys.exit(__doc__)
    path, expected_rate, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    audible = sys.argv[4:] == ["--audible"]
    frames, channels, rate = read_wav(path)
    if channels != 2 or rate != expected_rate:
        sys.exit(f"{path}: {channels} channels at {rate} Hz, expected 2 at {expected_rate}")
    if len(frames) < seconds * rate - 256:
        sys.exit(f"{path}: {len(frames)} frames, expected {seconds} s")
    if not np.all(np.isfinite(frames)):
        sys.exit(f"{path}: samples that are not finite numbers")
    peak = float(np.max(np.abs(frames))) if len(frames) else 0.0
    if peak > 1.0:
        sys.exit(f"{path}: peak {peak} beyond full scale")
    rms = float(np.sqrt(np.mean(np.square(frames)))) if len(frames) else 0.0
    if audible and rms < AUDIBLE_RMS:
        sys.exit(f"{path}: RMS {rms:.6f} (peak {peak:.6f}), too quiet to be heard; expected at least {AUDIBLE_RMS}")
    if audible and peak >= 1.0:
        sys.exit(f"{path}: peak {peak} at full scale")
    print(f"{path}: {len(frames)} frames, {channels} channels at {rate} Hz, finite, peak {peak:.6f}, RMS {rms:.6f}")


if __name__ == "__main__":
    main()

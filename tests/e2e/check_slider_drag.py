"""Compares a recorded drag of the answer slider with the preview Space plays where the drag ended.

check_slider_drag.py DRAG_FILE SPACE_FILE

Both recordings (two channels, as check_capture.py reads them) must sound. The RMS of the drag's
mono mix over its loudest half second must lie within 3 dB of the Space preview's, and where no
sample of the Space preview reaches the clipper's ceiling, none of the drag may either.
"""
import sys

import numpy as np

from check_capture import read_wav
from check_previews import decibels, loudest_half_second_rms

TOLERANCE_DB = 3.0
AUDIBLE_PEAK = 0.01
CLIPPER_CEILING = 0.998  # the clipper holds what it flattens at 0.999


def level(path):
    frames, channels, rate = read_wav(path)
    if channels != 2:
        sys.exit(f"{path}: {channels} channels, expected 2")
    if not np.all(np.isfinite(frames)):
        sys.exit(f"{path}: samples that are not finite numbers")
    peak = float(np.max(np.abs(frames))) if len(frames) else 0.0
    rms = loudest_half_second_rms(frames.mean(axis=1), rate) if len(frames) else 0.0
    at_ceiling = int(np.count_nonzero(np.abs(frames) >= CLIPPER_CEILING))
    print(f"{path}: loudest 0.5 s {decibels(rms):+.1f} dBFS RMS, peak {decibels(peak):+.2f} dBFS, "
          f"{at_ceiling} samples at the clipper's ceiling")
    return rms, peak, at_ceiling


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    drag_rms, drag_peak, drag_ceiling = level(sys.argv[1])
    space_rms, space_peak, space_ceiling = level(sys.argv[2])
    failures = []
    if drag_peak < AUDIBLE_PEAK:
        failures.append("the drag played nothing")
    if space_peak < AUDIBLE_PEAK:
        failures.append("Space played nothing")
    difference = decibels(drag_rms) - decibels(space_rms)
    if abs(difference) > TOLERANCE_DB:
        failures.append(f"the drag plays {difference:+.1f} dB from Space at the same position")
    if drag_ceiling and not space_ceiling:
        failures.append(f"{drag_ceiling} samples of the drag reach the clipper's ceiling, none of Space's")
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()

"""Checks a screenshot of the desktop for the application's view at window scale 1.

check_view.py SHOT.png

The editor's canvas is found by the Oscillators page's first panel, whose
rectangle is (16, 290, 262, 326) on the 1100 x 700 canvas: every top-left
corner of a panel-coloured area is tried as that panel's corner. At the one
that fits, the canvas must show the panel and ground colours where the layout
puts them (the last panel ends 1068 units to the right of the first, which
holds only at scale 1), and no pixel of the canvas may be the theme's
missing-colour magenta.
"""
import sys

import numpy
from PIL import Image

PANEL = (0x1A, 0x1A, 0x18)
GROUND = (0x0C, 0x0C, 0x0B)
MAGENTA = (0xFF, 0x00, 0xFF)

# Canvas points and the colour each must have.
PROBES = (
    ((16, 290), PANEL), ((277, 290), PANEL), ((16, 615), PANEL), ((277, 615), PANEL),
    ((15, 400), GROUND), ((278, 400), GROUND), ((100, 616), GROUND), ((100, 289), GROUND),
    ((826, 290), PANEL), ((1083, 615), PANEL), ((1084, 615), GROUND), ((825, 400), GROUND),
)


def fits(pixels, left, top):
    height, width, _ = pixels.shape
    for (x, y), colour in PROBES:
        px, py = left + x, top + y
        if not (0 <= px < width and 0 <= py < height) or tuple(pixels[py, px]) != colour:
            return False
    return True


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pixels = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(numpy.int32)

    panel = numpy.all(pixels == PANEL, axis=2)
    corner = panel.copy()
    corner[1:, :] &= ~panel[:-1, :]
    corner[:, 1:] &= ~panel[:, :-1]
    origins = [(x - 16, y - 290) for y, x in zip(*numpy.nonzero(corner)) if fits(pixels, x - 16, y - 290)]
    if len(origins) != 1:
        sys.exit(f"FAIL: expected the Oscillators page at scale 1 once, found it {len(origins)} times")

    left, top = origins[0]
    canvas = pixels[top:top + 700, left:left + 1100]
    magenta = int(numpy.count_nonzero(numpy.all(canvas == MAGENTA, axis=2)))
    if canvas.shape[:2] != (700, 1100):
        sys.exit(f"FAIL: the canvas at ({left}, {top}) leaves the screen")
    if magenta:
        sys.exit(f"FAIL: {magenta} magenta pixels: a colour token is missing")
    print(f"view at scale 1 with its canvas at ({left}, {top}); no magenta")


if __name__ == "__main__":
    main()

"""Pixel probes on screenshots of the application, for the end-to-end tests.

Canvas coordinates are those of the view's 1100 x 700 design canvas at window
scale 1; ORIGIN is the screen position of the canvas's top-left corner, as
"origin" finds it ("X,Y").

screens.py origin PNG                         the canvas origin, from the on-screen keyboard's white keys
screens.py magenta PNG...                     fails when any screenshot holds a magenta pixel
screens.py colour PNG ORIGIN X Y              the colour at a canvas point, as R,G,B
screens.py outlined PNG ORIGIN X Y X0 Y0      fails unless the point at X,Y differs clearly from the
                                              ground sampled at X0,Y0 (something is drawn there)
screens.py plain PNG ORIGIN X Y X0 Y0         the opposite: fails when the point differs from the ground
screens.py same PNG_A PNG_B ORIGIN X Y W H [X Y W H...]
                                              fails unless each canvas region is equal in both
screens.py differ PNG_A PNG_B ORIGIN X Y W H  fails when a canvas region is equal in both
screens.py alike PNG_A PNG_B ORIGIN X Y W H   fails unless a canvas region is equal in both within the
                                              rounding of a partial repaint (REPAINT_TOLERANCE)
screens.py still PNG_A PNG_B ORIGIN SCALE     fails unless the whole canvas at window scale SCALE is
                                              equal in both
screens.py uncovered PNG ORIGIN SCALE         fails while the canvas holds a pixel of the colour that
                                              x11_window.py cover paints (a repaint not yet done)
screens.py repainted PNG_A PNG_B ORIGIN SCALE DIFF_PNG
                                              fails unless the canvas of PNG_B (after a whole repaint)
                                              equals that of PNG_A within four colour levels, and writes
                                              DIFF_PNG: PNG_B with every pixel that differs in magenta
"""
import sys

import numpy as np
from PIL import Image

KEY_WHITE = (0xEC, 0xEB, 0xE6)
FIRST_WHITE_KEY = (17, 626)  # the first whole pixel of its fill, (16.5, 626) on the canvas
CLEAR_DIFFERENCE = 40


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)


def parse_origin(text):
    x, y = text.split(",")
    return int(x), int(y)


def at(pixels, origin, x, y):
    return pixels[origin[1] + int(y), origin[0] + int(x)]


def white_runs(row):
    """(start, length) of each run of True in a row of booleans."""
    edges = np.diff(np.concatenate(([0], row.astype(np.int8), [0])))
    starts, ends = np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]
    return list(zip(starts, ends - starts))


def find_origin(pixels):
    white = np.all(np.abs(pixels - KEY_WHITE) <= 2, axis=2)
    # The keys' top row: across the black keys it is cut into many runs of white (at least 8 even
    # where only two octaves are drawn, beside the notice that no audio device is open), and the
    # first white key stays white below it for its whole height, 66 canvas units (49 pixels at the
    # smallest scale). Pills, buttons and lettering of the same colour are cut as often in a row but
    # are not as tall.
    tall = 45
    for y in np.nonzero(white.sum(axis=1) >= 200)[0]:
        runs = [start for start, length in white_runs(white[y]) if length >= 4]
        if len(runs) < 8:
            continue
        left = runs[0]
        if y + tall <= white.shape[0] and white[y: y + tall, left + 2].all():
            return int(left - FIRST_WHITE_KEY[0]), int(y - FIRST_WHITE_KEY[1])
    sys.exit("no on-screen keyboard found")


def has_magenta(pixels):
    return bool(np.any(np.all(np.abs(pixels - (255, 0, 255)) <= 8, axis=2)))


def region(pixels, origin, x, y, w, h):
    return pixels[origin[1] + y: origin[1] + y + h, origin[0] + x: origin[0] + x + w]


def distance(a, b):
    return int(np.max(np.abs(np.asarray(a) - np.asarray(b))))


CANVAS_SIZE = (1100, 700)
COVER_COLOUR = (1, 254, 3)  # x11_window.py's
# Where a clip cuts an antialiased edge the rasteriser rounds its coverage a little differently: up to
# four colour levels at the edge of a repainted region, as the view's own identity test allows.
REPAINT_TOLERANCE = 4


def canvas(pixels, origin, scale):
    width, height = (round(scale * size) for size in CANVAS_SIZE)
    return pixels[origin[1]: origin[1] + height, origin[0]: origin[0] + width]


def repainted(path_a, path_b, origin, scale, diff_path):
    a, b = canvas(load(path_a), origin, scale), canvas(load(path_b), origin, scale)
    difference = np.abs(a - b).max(axis=2)
    differing = difference > REPAINT_TOLERANCE
    marked = b.copy()
    marked[differing] = (255, 0, 255)
    Image.fromarray(marked.astype(np.uint8)).save(diff_path)
    if not differing.any():
        return
    rows, columns = np.nonzero(differing)
    worst = np.unravel_index(np.argmax(difference), difference.shape)
    to_canvas = lambda pixel: round(pixel / scale)
    sys.exit(f"{path_a} and {path_b} at scale {scale:g}: {int(differing.sum())} pixels differ by more than "
             f"{REPAINT_TOLERANCE} (up to {int(difference.max())} colour levels, at canvas "
             f"({to_canvas(worst[1])}, {to_canvas(worst[0])})) within canvas x {to_canvas(columns.min())}-"
             f"{to_canvas(columns.max())}, y {to_canvas(rows.min())}-{to_canvas(rows.max())}; see {diff_path}")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command, args = sys.argv[1], sys.argv[2:]
    if command == "origin":
        print("%d,%d" % find_origin(load(args[0])))
    elif command == "magenta":
        bad = [path for path in args if has_magenta(load(path))]
        if bad:
            sys.exit("magenta pixels in " + ", ".join(bad))
    elif command == "colour":
        print(",".join(str(v) for v in at(load(args[0]), parse_origin(args[1]), float(args[2]), float(args[3]))))
    elif command in ("outlined", "plain"):
        pixels, origin = load(args[0]), parse_origin(args[1])
        x, y, x0, y0 = (float(v) for v in args[2:6])
        d = distance(at(pixels, origin, x, y), at(pixels, origin, x0, y0))
        if (command == "outlined") != (d >= CLEAR_DIFFERENCE):
            sys.exit(f"{args[0]}: ({x}, {y}) differs by {d} from the ground at ({x0}, {y0})")
    elif command in ("same", "differ"):
        a, b, origin = load(args[0]), load(args[1]), parse_origin(args[2])
        boxes = [int(v) for v in args[3:]]
        if not boxes or len(boxes) % 4 or (command == "differ" and len(boxes) != 4):
            sys.exit(__doc__)
        for x, y, w, h in zip(*[iter(boxes)] * 4):
            equal = np.array_equal(region(a, origin, x, y, w, h), region(b, origin, x, y, w, h))
            if equal != (command == "same"):
                sys.exit(f"{args[0]} and {args[1]}: region ({x}, {y}, {w}, {h}) is {'not ' if not equal else ''}equal")
    elif command == "alike":
        a, b, origin = load(args[0]), load(args[1]), parse_origin(args[2])
        x, y, w, h = (int(v) for v in args[3:7])
        worst = int(np.abs(region(a, origin, x, y, w, h) - region(b, origin, x, y, w, h)).max())
        if worst > REPAINT_TOLERANCE:
            sys.exit(f"{args[0]} and {args[1]}: region ({x}, {y}, {w}, {h}) differs by up to {worst} colour levels")
    elif command == "still":
        origin, scale = parse_origin(args[2]), float(args[3])
        if not np.array_equal(canvas(load(args[0]), origin, scale), canvas(load(args[1]), origin, scale)):
            sys.exit(f"{args[0]} and {args[1]}: the canvas changed")
    elif command == "uncovered":
        pixels = canvas(load(args[0]), parse_origin(args[1]), float(args[2]))
        covered = int(np.count_nonzero(np.all(pixels == COVER_COLOUR, axis=2)))
        if covered:
            sys.exit(f"{args[0]}: {covered} pixels not painted again yet")
    elif command == "repainted":
        repainted(args[0], args[1], parse_origin(args[2]), float(args[3]), args[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

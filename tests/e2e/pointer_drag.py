"""Drags with the first mouse button as a hand does, on the display in $DISPLAY.

pointer_drag.py [--ready FILE] X0 Y0 X1 Y1 SECONDS [X,Y=R,G,B]

Presses at the screen point (X0, Y0), moves the pointer evenly to (X1, Y1) in about 60 steps a
second for SECONDS, and releases there. One process sends every event, so that a loaded machine
does not stretch the drag by starting a tool per step; the moves keep their timing even when the
application is slow to take them.

With a screen point and a colour, the press waits until that point, once seen in another colour,
shows that one, and follows at once: a drag begun the moment something appears. It gives up after
120 s. With --ready, it makes FILE once it has looked at that point for the first time: the test
starts it in the background and sends what makes the colour appear only once it is watching, as
a first look taken after the colour has appeared would never see "another colour" first.
"""
import re
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest

STEPS_PER_SECOND = 60
APPEARS_WITHIN_SECONDS = 120


def colour_at(connection, x, y):
    raw = connection.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return raw[2], raw[1], raw[0]


def wait_until_shown(connection, condition, ready):
    match = re.fullmatch(r"(\d+),(\d+)=(\d+),(\d+),(\d+)", condition)
    if not match:
        sys.exit(__doc__)
    x, y, *colour = (int(value) for value in match.groups())
    seen_other = False
    deadline = time.monotonic() + APPEARS_WITHIN_SECONDS
    while time.monotonic() < deadline:
        shown = colour_at(connection, x, y) == tuple(colour)
        if ready is not None:
            open(ready, "w").close()
            ready = None
        if shown and seen_other:
            return
        seen_other = seen_other or not shown
        time.sleep(0.002)
    sys.exit(f"{condition} did not appear within {APPEARS_WITHIN_SECONDS} s")


def main():
    arguments, ready = sys.argv[1:], None
    if arguments[:1] == ["--ready"] and len(arguments) > 1:
        ready, arguments = arguments[1], arguments[2:]
    if len(arguments) not in (5, 6):
        sys.exit(__doc__)
    x0, y0, x1, y1 = (int(value) for value in arguments[0:4])
    seconds = float(arguments[4])
    connection = display.Display()
    if len(arguments) == 6:
        wait_until_shown(connection, arguments[5], ready)
    xtest.fake_input(connection, X.MotionNotify, x=x0, y=y0)
    xtest.fake_input(connection, X.ButtonPress, 1)
    connection.sync()
    steps = max(1, round(seconds * STEPS_PER_SECOND))
    start = time.monotonic()
    for step in range(1, steps + 1):
        fraction = step / steps
        time.sleep(max(0.0, start + fraction * seconds - time.monotonic()))
        xtest.fake_input(connection, X.MotionNotify, x=round(x0 + (x1 - x0) * fraction), y=round(y0 + (y1 - y0) * fraction))
        connection.sync()
    xtest.fake_input(connection, X.ButtonRelease, 1)
    connection.sync()
    connection.close()


if __name__ == "__main__":
    main()

"""Drags with the first mouse button as a hand does, on the display in $DISPLAY.

pointer_drag.py X0 Y0 X1 Y1 SECONDS

Presses at the screen point (X0, Y0), moves the pointer evenly to (X1, Y1) in about 60 steps a
second for SECONDS, and releases there. One process sends every event, so that a loaded machine
does not stretch the drag by starting a tool per step; the moves keep their timing even when the
application is slow to take them.
"""
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest

STEPS_PER_SECOND = 60


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    x0, y0, x1, y1 = (int(value) for value in sys.argv[1:5])
    seconds = float(sys.argv[5])
    connection = display.Display()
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

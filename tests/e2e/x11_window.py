"""Window manager protocol helpers for the end-to-end test, on the display in $DISPLAY.

x11_window.py close WINDOW         asks the window to close, as a window manager's close button does;
                                   fails when no client has named the protocol's atoms (the
                                   application names them itself, and a test must not do it for it)
x11_window.py colour X Y           the colour of a screen pixel, as R,G,B
x11_window.py digest X Y W H       a digest of a screen region's pixels, to tell two moments apart
x11_window.py cover                covers the whole screen but the pixel under the pointer with a
                                   window of COVER_COLOUR, then takes it away: every window
                                   beneath must paint itself whole again, and nothing it shows
                                   changes (the pointer stays in the same window, the focus too)
x11_window.py until [--ready FILE] OX OY SCALE SECONDS CONDITION... [#X,Y,W,H] [!X,Y]
                                   waits until every condition holds at once, reading the screen
                                   about every 50 ms, and then prints the digest of the canvas
                                   region given and clicks at the canvas point given; fails after
                                   SECONDS. With --ready, makes FILE once it has read the screen
                                   for the first time: a test started it in the background, and
                                   sends the act it watches for only once it is watching

The last three read the screen straight from the server, far faster than a screenshot and an image
library: for what shows only for a few seconds of real time. "until" keeps one connection and
starts once, so that on a loaded machine it sees a state that lasts a second: starting a reader for
each look takes longer than that there. For the same reason it can press what appeared at once
itself, as a person would, instead of leaving the press to a tool started after it ends.

A condition compares the pixel at a canvas point (window scale 1; the screen point is
OX + SCALE * X, OY + SCALE * Y) with a colour or with the pixel at another canvas point:
X,Y=R,G,B   X,Y~R,G,B (not that colour)   X,Y=@X0,Y0   X,Y~@X0,Y0 (differs from it)
"""
import hashlib
import re
import sys
import time

from Xlib import X, display, protocol
from Xlib.ext import shape, xtest

def close(connection, window_id):
    protocols = connection.intern_atom("WM_PROTOCOLS", only_if_exists=True)
    delete_window = connection.intern_atom("WM_DELETE_WINDOW", only_if_exists=True)
    if protocols == X.NONE or delete_window == X.NONE:
        sys.exit("no client has named WM_PROTOCOLS and WM_DELETE_WINDOW: the window cannot be asked to close")
    window = connection.create_resource_object("window", window_id)
    message = protocol.event.ClientMessage(
        window=window,
        client_type=protocols,
        data=(32, [delete_window, X.CurrentTime, 0, 0, 0]),
    )
    window.send_event(message, event_mask=X.NoEventMask)


def screen_pixels(connection, x, y, width, height):
    """The region's pixels as the server holds them (32 bits a pixel, blue first on this visual)."""
    root = connection.screen().root
    return root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data


CONDITION = re.compile(r"^(\d+),(\d+)([=~])(@?)(\d+),(\d+)(?:,(\d+))?$")


def parse_condition(text, to_screen):
    match = CONDITION.match(text)
    if not match or (match[4] == "@") == (match[7] is not None):
        sys.exit(f"not a condition: {text}\n{__doc__}")
    point = to_screen(int(match[1]), int(match[2]))
    if match[4] == "@":
        target = ("pixel", to_screen(int(match[5]), int(match[6])))
    else:
        target = ("colour", (int(match[5]), int(match[6]), int(match[7])))
    return point, match[3] == "=", target


def pixel(connection, point):
    data = screen_pixels(connection, point[0], point[1], 1, 1)
    return data[2], data[1], data[0]


def holds(connection, condition):
    point, equal, (kind, target) = condition
    other = pixel(connection, target) if kind == "pixel" else target
    return (pixel(connection, point) == tuple(other)) == equal


def click(connection, point):
    """A press and release of the first button at a screen point, as xdotool's click sends them."""
    xtest.fake_input(connection, X.MotionNotify, x=point[0], y=point[1])
    xtest.fake_input(connection, X.ButtonPress, 1)
    xtest.fake_input(connection, X.ButtonRelease, 1)
    connection.sync()


def say_watching(ready):
    """Makes the file that tells the test this watcher has taken its first look."""
    if ready is not None:
        open(ready, "w").close()


def until(connection, arguments):
    ready = None
    if arguments[:1] == ["--ready"] and len(arguments) > 1:
        ready, arguments = arguments[1], arguments[2:]
    ox, oy, scale, seconds = int(arguments[0]), int(arguments[1]), float(arguments[2]), float(arguments[3])
    to_screen = lambda x, y: (ox + round(scale * x), oy + round(scale * y))
    options = lambda mark: [[int(v) for v in text[1:].split(",")] for text in arguments[4:] if text.startswith(mark)]
    texts = [text for text in arguments[4:] if text[0] not in "#!"]
    regions, presses = options("#"), options("!")
    conditions = [parse_condition(text, to_screen) for text in texts]
    if (not conditions or len(regions) > 1 or any(len(region) != 4 for region in regions)
            or len(presses) > 1 or any(len(press) != 2 for press in presses)):
        sys.exit(__doc__)
    start = time.monotonic()
    while True:
        met = all(holds(connection, condition) for condition in conditions)
        say_watching(ready)
        ready = None
        if met:
            break
        if time.monotonic() - start > seconds:
            sys.exit(f"not within {seconds:g} s: {' '.join(texts)}")
        time.sleep(0.05)
    for x, y, w, h in regions:
        left, top = to_screen(x, y)
        print(hashlib.sha1(screen_pixels(connection, left, top, round(scale * w), round(scale * h))).hexdigest())
    for x, y in presses:
        click(connection, to_screen(x, y))


# A colour the application never draws: what a window leaves unpainted after "cover" shows in it.
COVER_COLOUR = (1, 254, 3)


def cover(connection):
    """One window over the whole screen but the pixel under the pointer, taken away at once: the window
    beneath is then told of everything it must paint again in one burst of exposures, which it paints
    together, as after a whole repaint (four covers taken away one by one could be painted in separate
    passes, whose different corners place a glyph on a half pixel a row apart at 125 %)."""
    screen = connection.screen()
    root = screen.root
    pointer = root.query_pointer()
    x, y = pointer.root_x, pointer.root_y
    width, height = screen.width_in_pixels, screen.height_in_pixels
    around_pointer = ((0, 0, width, y), (0, y + 1, width, height - y - 1), (0, y, x, 1), (x + 1, y, width - x - 1, 1))
    colour = screen.default_colormap.alloc_color(*(257 * value for value in COVER_COLOUR)).pixel
    window = root.create_window(0, 0, width, height, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                background_pixel=colour, override_redirect=True, event_mask=X.ExposureMask)
    rectangles = [dict(x=left, y=top, width=w, height=h) for left, top, w, h in around_pointer if w > 0 and h > 0]
    window.shape_rectangles(shape.SO.Set, shape.SK.Bounding, X.Unsorted, 0, 0, rectangles)
    window.map()
    # The cover is on the screen once the server has asked it to paint the last of its parts.
    while True:
        event = connection.next_event()
        if event.type == X.Expose and event.count == 0:
            break
    window.destroy()
    connection.sync()


ARGUMENT_COUNTS = {"close": 1, "colour": 2, "digest": 4, "cover": 0}


def main():
    if len(sys.argv) < 2 or (sys.argv[1] != "until" and ARGUMENT_COUNTS.get(sys.argv[1]) != len(sys.argv) - 2):
        sys.exit(__doc__)
    if sys.argv[1] == "until":
        connection = display.Display()
        until(connection, sys.argv[2:])
        connection.close()
        return
    command, numbers = sys.argv[1], [int(value, 0) for value in sys.argv[2:]]
    connection = display.Display()
    if command == "cover":
        cover(connection)
    elif command == "close":
        close(connection, numbers[0])
    elif command == "colour":
        pixel = screen_pixels(connection, numbers[0], numbers[1], 1, 1)
        print(f"{pixel[2]},{pixel[1]},{pixel[0]}")
    else:
        print(hashlib.sha1(screen_pixels(connection, *numbers)).hexdigest())
    connection.sync()
    connection.close()


if __name__ == "__main__":
    main()

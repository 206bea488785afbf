"""Window manager protocol helpers for the end-to-end test, on the display in $DISPLAY.

x11_window.py intern               creates the atoms of the protocol
x11_window.py close WINDOW         asks the window to close, as a window manager's close button does
x11_window.py colour X Y           the colour of a screen pixel, as R,G,B
x11_window.py digest X Y W H       a digest of a screen region's pixels, to tell two moments apart

The last two read the screen straight from the server, far faster than a screenshot and an image
library: for what shows only for a few seconds of real time.
"""
import hashlib
import sys

from Xlib import X, display, protocol

PROTOCOL_ATOMS = ("WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE", "WM_CHANGE_STATE")


def intern(connection):
    for name in PROTOCOL_ATOMS:
        connection.intern_atom(name)


def close(connection, window_id):
    window = connection.create_resource_object("window", window_id)
    message = protocol.event.ClientMessage(
        window=window,
        client_type=connection.intern_atom("WM_PROTOCOLS"),
        data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]),
    )
    window.send_event(message, event_mask=X.NoEventMask)


def screen_pixels(connection, x, y, width, height):
    """The region's pixels as the server holds them (32 bits a pixel, blue first on this visual)."""
    root = connection.screen().root
    return root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data


ARGUMENT_COUNTS = {"intern": 0, "close": 1, "colour": 2, "digest": 4}


def main():
    if len(sys.argv) < 2 or ARGUMENT_COUNTS.get(sys.argv[1]) != len(sys.argv) - 2:
        sys.exit(__doc__)
    command, numbers = sys.argv[1], [int(value, 0) for value in sys.argv[2:]]
    connection = display.Display()
    if command == "intern":
        intern(connection)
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

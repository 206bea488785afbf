"""Window manager protocol helpers for the end-to-end test, on the display in $DISPLAY.

x11_window.py intern         creates the atoms of the protocol
x11_window.py close WINDOW   asks the window to close, as a window manager's close button does
"""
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


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("intern", "close") or (sys.argv[1] == "close" and len(sys.argv) != 3):
        sys.exit(__doc__)
    connection = display.Display()
    if sys.argv[1] == "intern":
        intern(connection)
    else:
        close(connection, int(sys.argv[2], 0))
    connection.sync()
    connection.close()


if __name__ == "__main__":
    main()

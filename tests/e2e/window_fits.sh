#!/usr/bin/env bash
# The window fits the screen it opens on, so that the settings button, the way back to a smaller
# size, is always on it:
#  1. on a display of 2400 x 1600 the settings choose 200 %: the window grows to 2208 x 1434, whole
#     on the screen, and the state saved on quit holds scale 2;
#  2. the same home, its window saved in the middle of a 3840 x 2160 screen (at 1369,716), on a
#     display of 1366 x 768 under a real window manager (openbox): the window opens and rests whole
#     on the screen at 100 %, the largest offered scale; resized from outside to 1102 x 730, as a
#     window manager fitting it to the screen may, it goes back to 100 %; maximised through the
#     window manager while a knob is held, it keeps the whole screen and shows the view at 100 % in
#     its middle on the ground, painted all round, and goes back to 100 %, whole on the screen, as
#     the window manager restores it; the state saved on quit still holds the 200 % the user chose;
#  3. the same home on a display of 1280 x 800: the window opens whole on the screen at 100 %, the
#     largest size that fits; the settings button is on the screen and opens the settings, whose
#     125, 150 and 200 % are shown unavailable and a press on 200 % changes nothing; the state saved
#     on quit still holds the 200 % the user chose, for the next start on a larger screen;
#  4. again on 1280 x 800: the window, moved to the screen's corner, is dragged by its resize corner
#     to the far corner of the screen, and stops where it fills the screen's height; the state saved
#     on quit holds the size dragged to.
# Screenshots (window-*.png) and the saved states stay in the output folder.
#
# Usage: window_fits.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

rm -f "$out"/*.png "$out"/*.xml
shot() { import -window root "$out/$1.png"; }
click_at() { xdotool mousemove --sync "$((ox + $1))" "$((oy + $2))" click 1; }
geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
saved_scale() {
    "$python" "$here/saved_state.py" check "$HOME/.config/Quorvane.settings" "$out/$1.xml" > /dev/null
    "$python" "$here/saved_state.py" interface "$out/$1.xml" scale
}
# Whether two scales agree to 1e-4.
same_scale() { "$python" -c "import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 1e-4)" "$1" "$2"; }

# The view at 100 % (the keyboard's white keys give the canvas origin, which the window keeps as it
# grows): sets ox, oy.
find_canvas() {
    opened="window-$1-opened"
    shows_keyboard() { shot "$opened" && screens origin "$out/$opened.png"; }
    wait_for 120 shows_keyboard || fail "no on-screen keyboard to place the canvas by"
    IFS=, read -r ox oy <<< "$(screens origin "$out/$opened.png")"
}

# The settings popover's "Window size" row: the centre of segment N (0 = 75 %, 4 = 200 %).
size_x() { echo $((842 + (228 * (2 * $1 + 1)) / 10)); }
size_y=161
settings_button="1062 22"

open_settings() {
    local closed
    closed=$(screen colour "$(size_x 0)" "$size_y")
    click_at $settings_button
    wait_for 60 eval '[[ $(screen colour "$(size_x 0)" "$size_y") != "$closed" ]]' || fail "the settings did not open"
}

step "200 % on a screen of 2400 x 1600"
start_display 2400x1600
large_display=$display_pid
start_jack
fresh_home fits
start_app
find_canvas large
open_settings
click_at "$(size_x 4)" "$size_y"
at_200() { geometry && ((WIDTH == 2208 && HEIGHT == 1434)); }
wait_for 60 at_200 || fail "the window is $WIDTH x $HEIGHT at 200 %, expected 2208 x 1434"
# It grew from the middle of the screen and was moved back onto it whole.
((X >= 0 && Y >= 0 && X + WIDTH <= 2400 && Y + HEIGHT <= 1600)) \
    || fail "the window at 200 % lies at $X,$Y, past the edge of the screen of 2400 x 1600"
xdotool key Escape
close_app large
saved=$(saved_scale large)
same_scale "$saved" 2 || fail "the state saved at 200 % holds scale $saved"

# Sets the window's saved position in the settings file.
save_window_position() {
    "$python" - "$HOME/.config/Quorvane.settings" "$1" "$2" << 'PYTHON'
import re, sys
path, x, y = sys.argv[1:]
text = open(path, encoding="utf-8").read()
for name, value in (("windowX", x), ("windowY", y)):
    text, count = re.subn(rf'(<VALUE name="{name}" val=")-?\d+(")', rf"\g<1>{value}\g<2>", text)
    if count != 1:
        sys.exit(f"no {name} in {path}")
open(path, "w", encoding="utf-8").write(text)
PYTHON
}

step "the window at 200 %, saved in the middle of a larger screen, opens under openbox on 1366 x 768"
end_display "$large_display"
start_display 1366x768
small_display=$display_pid
command -v openbox > /dev/null || fail "openbox is missing; scripts/setup installs it"
openbox --sm-disable > "$out/openbox.log" 2>&1 &
pids+=($!)
wait_for 60 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
save_window_position 1369 716
start_app
# The window manager places the window as it maps it, and JUCE may send the window again, from its
# first paint, bounds it held before the window manager's came: the program fits the window to the
# screen whatever moved it. Waits until the window lies whole on the screen at 100 %, the largest
# that fits, with the view drawn where the window lies (so that a move still on its way would show).
placed_at_100() {
    geometry
    ((X >= 0 && Y >= 0 && X + WIDTH <= 1366 && Y + HEIGHT <= 768 && WIDTH == 1108 && HEIGHT == 734)) || return 1
    shot "window-$1" && [[ $(screens origin "$out/window-$1.png") == "$((X + 4)),$((Y + 30))" ]] || return 1
    ox=$((X + 4)) oy=$((Y + 30))
}
wait_for 120 placed_at_100 openbox \
    || fail "the window at $X,$Y, $WIDTH x $HEIGHT, does not rest whole on the screen of 1366 x 768 at 100 % (1108 x 734)"
note "window at $X,$Y, $WIDTH x $HEIGHT"
# Resizes the window from outside to $1 x $2 and prints the size it takes next, once it has been
# seen at that size (it stays there when nothing changes it within $3 seconds).
forced_size() {
    "$python" - "$window" "$@" << 'PYTHON'
import sys, time
from Xlib import X, display
window_id, width, height, seconds = (int(value) for value in sys.argv[1:])
connection = display.Display()
window = connection.create_resource_object("window", window_id)
window.change_attributes(event_mask=X.StructureNotifyMask)
window.configure(width=width, height=height)
connection.flush()
forced, deadline = False, time.monotonic() + seconds
while time.monotonic() < deadline:
    if not connection.pending_events():
        time.sleep(0.02)
        continue
    event = connection.next_event()
    if event.type != X.ConfigureNotify:
        continue
    if (event.width, event.height) == (width, height):
        forced = True
    elif forced:
        print(event.width, event.height)
        sys.exit()
geometry = window.get_geometry()
print(geometry.width, geometry.height) if forced else sys.exit(f"the window never took {width} x {height}")
PYTHON
}
taken=$(forced_size 1102 730 30) || fail "the window could not be resized from outside"
read -r WIDTH HEIGHT <<< "$taken"
note "resized from outside to 1102 x 730, the window took $WIDTH x $HEIGHT"
((WIDTH == 1108 && HEIGHT == 734)) || fail "resized from outside, the window took $WIDTH x $HEIGHT, not an offered scale's"
wait_for 120 placed_at_100 openbox-forced \
    || fail "resized from outside, the window at $X,$Y, $WIDTH x $HEIGHT, does not rest whole on the screen at 100 %"

step "maximised by the window manager while a knob is held"
# Asks the window manager to maximise the window ($1 = 1) or to restore it ($1 = 0), through its own
# protocol, as its keyboard shortcut or menu does.
maximise() {
    "$python" - "$window" "$1" << 'PYTHON'
import sys
from Xlib import X, display, protocol
connection = display.Display()
window = connection.create_resource_object("window", int(sys.argv[1]))
state = connection.intern_atom("_NET_WM_STATE")
horizontal, vertical = (connection.intern_atom(f"_NET_WM_STATE_MAXIMIZED_{axis}") for axis in ("HORZ", "VERT"))
request = protocol.event.ClientMessage(window=window, client_type=state, data=(32, [int(sys.argv[2]), horizontal, vertical, 1, 0]))
connection.screen().root.send_event(request, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
connection.flush()
PYTHON
}
sized() { geometry && ((WIDTH == $1 && HEIGHT == $2)); }
# The pointer holds Osc A's Level knob, without moving it, while the window manager resizes the window.
xdotool mousemove --sync "$((ox + 229))" "$((oy + 442))" mousedown 1
maximise 1
wait_for 30 sized 1366 768 || { xdotool mouseup 1; fail "the window was not maximised: it is $WIDTH x $HEIGHT"; }
xdotool mouseup 1
# The view at 100 % in the middle of the editor, which fills the window inside its frame (1358 x 734).
maximised_origin="$((X + 133)),$((Y + 47))"
centred() { shot window-maximised && [[ $(screens origin "$out/window-maximised.png") == "$maximised_origin" ]]; }
wait_for 60 centred || fail "the view is not at 100 % in the middle of the maximised window: its canvas lies at" \
    "$(screens origin "$out/window-maximised.png"), not at $maximised_origin"
# Around it the ground, painted by the window itself: what covered the screen for a moment goes
# from there too.
"$python" "$here/x11_window.py" cover
ground_all_round() {
    shot window-maximised-covered
    for point in "-120 -12" "-120 350" "-120 710" "550 -12" "550 710" "1220 -12" "1220 350" "1150 710"; do
        colour=$(screens colour "$out/window-maximised-covered.png" "$maximised_origin" $point)
        [[ $colour == "12,12,11" ]] || return 1
    done
}
wait_for 60 ground_all_round || fail "the maximised window shows $colour at canvas $point, not the ground"
maximise 0
wait_for 30 sized 1108 734 || fail "the window restored from maximised is $WIDTH x $HEIGHT, not 1108 x 734 (100 %)"
((X >= 0 && Y >= 0 && X + WIDTH <= 1366 && Y + HEIGHT <= 768)) \
    || fail "the window restored from maximised lies at $X,$Y, past the edge of the screen of 1366 x 768"
restored_origin="$((X + 4)),$((Y + 30))"
filled() { shot window-restored && [[ $(screens origin "$out/window-restored.png") == "$restored_origin" ]]; }
wait_for 60 filled || fail "the view does not fill the restored window: its canvas lies at" \
    "$(screens origin "$out/window-restored.png"), not at $restored_origin"
close_app openbox
saved=$(saved_scale openbox)
same_scale "$saved" 2 || fail "the 200 % chosen on the larger screen was not kept under openbox: scale $saved"
end_display "$small_display"

step "the window at 200 % opens on a screen of 1280 x 800"
start_display 1280x800
start_app
geometry
note "window at $X,$Y, $WIDTH x $HEIGHT"
((X >= 0 && Y >= 0 && X + WIDTH <= 1280 && Y + HEIGHT <= 800)) \
    || fail "the window at $X,$Y, $WIDTH x $HEIGHT, does not fit the screen of 1280 x 800"
((WIDTH == 1108 && HEIGHT == 734)) || fail "the window is $WIDTH x $HEIGHT, expected 1108 x 734 (100 %, the largest that fits)"
find_canvas small
read -r button_x button_y <<< "$settings_button"
((ox + button_x < 1280 && oy + button_y < 800)) || fail "the settings button is off the screen"

step "the sizes that do not fit cannot be chosen"
open_settings
shot window-small-settings
# A press on 200 %, then one on the glide switch beside it: once the switch has turned, the press
# before it has been handled too.
glide_switch="847 86"
switch_before=$(screen colour $glide_switch)
click_at "$(size_x 4)" "$size_y"
click_at $glide_switch
wait_for 60 eval '[[ $(screen colour $glide_switch) != "$switch_before" ]]' \
    || fail "the glide switch did not turn: the settings closed or the view stopped answering"
geometry
((WIDTH == 1108 && HEIGHT == 734)) || fail "a press on the unavailable 200 % resized the window to $WIDTH x $HEIGHT"
xdotool key Escape
close_app small
saved=$(saved_scale small)
same_scale "$saved" 2 || fail "the 200 % chosen on the larger screen was not kept: scale $saved"

step "a drag of the resize corner stops at the screen's edge"
start_app
geometry
((WIDTH == 1108 && HEIGHT == 734)) || fail "the window opened again at $WIDTH x $HEIGHT, expected 1108 x 734"
xdotool windowmove --sync "$window" 0 0
in_corner() { geometry && ((X == 0 && Y == 0)); }
wait_for 60 in_corner || fail "the window could not be moved to the screen's corner: it is at $X,$Y"
# The editor's resize corner, drawn in its bottom-right, 4 pixels left of the window's border.
xdotool mousemove --sync "$((WIDTH - 8))" "$((HEIGHT - 8))" mousedown 1 mousemove --sync 1279 799 mouseup 1
resized() { geometry && ((WIDTH != 1108)); }
wait_for 60 resized || fail "the window is $WIDTH x $HEIGHT after the drag of its resize corner: not resized, or shrunk back"
shot window-dragged
note "window dragged to $X,$Y, $WIDTH x $HEIGHT"
((X >= 0 && Y >= 0 && X + WIDTH <= 1280 && Y + HEIGHT <= 800)) \
    || fail "the window dragged to $X,$Y, $WIDTH x $HEIGHT, does not fit the screen of 1280 x 800"
((HEIGHT == 800)) || fail "the window dragged to the screen's corner is $HEIGHT high, not the screen's 800"
close_app dragged
saved=$(saved_scale dragged)
same_scale "$saved" "$("$python" -c "print(($WIDTH - 8) / 1100)")" \
    || fail "the size dragged to, $WIDTH wide, was saved as scale $saved"

echo "PASS: 200 % chosen on a large screen opens at 100 % on screens of 1366 x 768 (openbox) and 1280 x 800 and is kept, also through a maximise with a knob held; a maximised window shows 100 % in its middle on the ground; 125 to 200 % cannot be chosen there; a drag stops at the screen's edge"

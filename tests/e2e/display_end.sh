#!/usr/bin/env bash
# The session outlives its display, and a window manager's close is a request whatever ran first.
# - The window moved and two guesses answered, then the X server ends under the application (SIGTERM
#   to Xvfb, as at a logout): the application saves its session, says so in one line of its log and
#   ends with code 0; a start on a new display has the answers, and the window where it was.
# - On a display where no client has named the atoms of a window manager's protocol, the window
#   carries WM_PROTOCOLS with WM_DELETE_WINDOW and its window type all the same. Two guesses
#   answered, then openbox started after the window: it puts no frame of its own around the window, which draws its own
#   title bar, and the window's minimise button minimises it; openbox's Alt+F4 asks the application to close (not cuts it off), which saves and ends with
#   code 0.
# - Under a file-size limit smaller than the settings file, a SIGTERM's save fails and its question
#   shows (carrying WM_PROTOCOLS too); then the display ends: the save is tried once more and fails,
#   and the application ends with a non-zero code, one line in its log, and the file as it was.
#
# Usage: display_end.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/answers.sh"

for tool in xprop xlsatoms openbox; do
    command -v "$tool" > /dev/null || fail "$tool is missing; scripts/setup installs it"
done

rm -f "$out"/*.png
start_display
start_jack
fresh_home display-end
settings="$HOME/.config/Quorvane.settings"
# Prints the settings file's value NAME.
setting() {
    "$python" -c 'import sys, xml.etree.ElementTree as E
print(next((v.get("val") for v in E.parse(sys.argv[1]).getroot() if v.get("name") == sys.argv[2]), ""))' "$settings" "$1"
}
# The application's lines about the display's end.
display_end_lines() { grep '^Quorvane: the connection to the display' "$app_log" || true; }
protocol_named() { xlsatoms | grep -qw WM_PROTOCOLS; }
takes_part_in_protocol() { xprop -id "$1" WM_PROTOCOLS | grep -qw WM_DELETE_WINDOW; }
has_a_window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE | grep -qw _NET_WM_WINDOW_TYPE_NORMAL; }

# Ends the display and waits for the application to end after it; sets app_status.
end_display_under_app() {
    doing="ending the display under the application (run $app_runs)"
    local ended_at=$EPOCHREALTIME
    end_display
    wait_app_end
    note "the application ended $(seconds_since "$ended_at") s after its display, exit code $app_status"
    doing=""
}

step "the window moved and two guesses answered, then the display ends"
start_app ended
# Moved first, so that the key presses of the answers reach the application after the move.
xdotool windowmove "$window" 37 41
answer_two ended
end_display_under_app
((app_status == 0)) || fail "the display's end ended the application with code $app_status"
[[ $(own_log_lines) == "Quorvane: the connection to the display ended; the session is saved" ]] \
    || fail "the application's log says, of itself: $(own_log_lines)"
"$python" "$here/saved_state.py" check "$settings" "$out/ended.xml"
saved_entries=$(entries)
((saved_entries >= 2)) || fail "the saved search holds $saved_entries entries after two answers"
[[ "$(setting windowX),$(setting windowY)" == "37,41" ]] \
    || fail "the window's place was saved as $(setting windowX),$(setting windowY), not 37,41 where it was"

step "a new display: the next start has the answers, and the window where it was"
start_display
start_app restored
eval "$(xdotool getwindowgeometry --shell "$window")"
((X == 37 && Y == 41)) || fail "the window opened at $X,$Y, not at 37,41 where it was"
close_app restored
"$python" "$here/saved_state.py" check "$settings" "$out/restored.xml"
"$python" "$here/saved_state.py" same-entries "$out/ended.xml" "$out/restored.xml"

step "no window manager yet: the window takes part in the protocol all the same"
end_display
start_display
! protocol_named || fail "WM_PROTOCOLS exists on a display no client has named it on"
start_app unmanaged
takes_part_in_protocol "$window" || fail "the window carries no WM_DELETE_WINDOW: $(xprop -id "$window" WM_PROTOCOLS)"
has_a_window_type "$window" || fail "the window carries no window type: $(xprop -id "$window" _NET_WM_WINDOW_TYPE)"
answer_two unmanaged
entries_before=$(entries)

step "openbox starts after the window, and its Alt+F4 closes the window"
openbox --sm-disable > "$out/openbox.log" 2>&1 &
pids+=($!)
wait_for 60 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
wait_for 60 eval "xprop -id $window _NET_FRAME_EXTENTS | grep -q ' = '" || fail "openbox did not take the window in"
# The window draws its own title bar, and asks for no other, as it does when the window manager runs first.
frame=$(xprop -id "$window" _NET_FRAME_EXTENTS)
[[ $frame == *"= 0, 0, 0, 0" ]] || fail "openbox framed the window with a title bar of its own: $frame"
# The window's own minimise button (left of its close button at the title bar's right end) asks
# openbox to minimise it.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync "$((X + WIDTH - 51))" "$((Y + 15))" click 1
wait_for 60 eval "xprop -id $window WM_STATE | grep -q Iconic" || fail "the window's minimise button did not minimise it"
xdotool windowactivate --sync "$window"
# As openbox shows it, once it is painted again in its frame.
wait_for 60 eval 'snap unmanaged-openbox && screens origin "$out/unmanaged-openbox.png"' || fail "the window was not painted in openbox's frame"
closed_at=$EPOCHREALTIME
xdotool key alt+F4
wait_app_end
note "the application ended $(seconds_since "$closed_at") s after Alt+F4, exit code $app_status"
((app_status == 0)) || fail "openbox's close ended the application with code $app_status"
[[ -z $(display_end_lines) ]] || fail "the close was not asked for: the application's log says $(display_end_lines)"
entries_now=$(entries)
((entries_now >= entries_before + 2)) || fail "the saved search holds $entries_now entries, $entries_before before two answers"

step "a failed save's question open, then the display ends"
end_display
start_display
cp "$settings" "$work/before-limit.settings"
app_launcher=(prlimit "--fsize=$(($(stat -c %s "$settings") / 2))")
start_app file-size-limit
app_launcher=()
# Moved, the window has a setting to save.
move_window 53 59
failed_save_asked failed-save-then-display-end kill -TERM "$app_pid"
takes_part_in_protocol "$(failed_save_question)" || fail "the question carries no WM_DELETE_WINDOW"
end_display_under_app
((app_status != 0)) || fail "the display's end after a failed save ended the application with code 0"
[[ $(display_end_lines) == "Quorvane: the connection to the display ended; the session is not saved ("*")" ]] \
    || fail "the application's log says, of the display's end: $(display_end_lines)"
cmp -s "$settings" "$work/before-limit.settings" || fail "the settings file changed under the file-size limit"

echo "PASS: the display's end saved the session (code 0, $saved_entries entries), which the next start had; a window made before any window manager was asked to close by openbox started after it (code 0); a failed save's question and then the display's end ended it with code $app_status"

#!/usr/bin/env bash
# A window destroyed by another program ends the session as the display's end does.
# - Two guesses answered, then the window destroyed from outside (xdotool windowclose, XDestroyWindow;
#   the X server stays): the application saves its session, says so in one line and ends with
#   code 0, its JACK client gone with it.
# - A second start has those answers; two more answered and the window closed, the session saved by
#   this second run is the one on disk: nothing of the first run is left to write an older one over it.
#
# Usage: window_destroyed.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/answers.sh"

rm -f "$out"/*.png
start_display
start_jack
fresh_home window-destroyed
settings="$HOME/.config/Quorvane.settings"

step "two guesses answered, then the window destroyed from outside"
start_app destroyed
first_pid=$app_pid
answer_two destroyed
destroyed_at=$EPOCHREALTIME
xdotool windowclose "$window"
wait_app_end
note "the application ended $(seconds_since "$destroyed_at") s after its window was destroyed, exit code $app_status"
((app_status == 0)) || fail "exit code $app_status"
[[ $(own_log_lines) == "Quorvane: the window was destroyed by another program; the session is saved" ]] \
    || fail "the application's log says, of itself: $(own_log_lines)"
! jack_lsp | grep -q '^Quorvane:' || fail "the application's JACK ports are still there: $(jack_lsp | grep '^Quorvane:' | xargs)"
"$python" "$here/saved_state.py" check "$settings" "$out/destroyed.xml"
first_entries=$(entries)
((first_entries >= 2)) || fail "the saved search holds $first_entries entries after two answers"

step "a second start answers two more and closes: its session stays on disk"
start_app second
answer_two second
close_app second
! kill -0 "$first_pid" 2> /dev/null || fail "the first run is still running"
second_entries=$(entries)
((second_entries >= first_entries + 2)) \
    || fail "the saved search holds $second_entries entries, $first_entries before two more answers"

echo "PASS: the window destroyed from outside saved the session ($first_entries entries, code 0); the second run's session ($second_entries entries) stayed on disk"

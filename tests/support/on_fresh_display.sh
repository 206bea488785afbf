#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, which no other client has used, and ends the
# display after it: anything the command finds there (an atom, a window) it made itself.
#   on_fresh_display.sh [--screen WIDTHxHEIGHT] COMMAND [ARGUMENTS...]
# The command gets the display in DISPLAY and the X server's process in XVFB_PID, and its exit code
# is this script's.
set -euo pipefail

screen=1600x1000
if [[ ${1:-} == --screen ]]; then
    screen=$2
    shift 2
fi
command -v Xvfb > /dev/null || { echo "Xvfb is missing; scripts/setup installs it" >&2; exit 1; }

work=$(mktemp -d)
XVFB_PID=""
end_display() {
    if [[ -n $XVFB_PID ]]; then
        kill -TERM "$XVFB_PID" 2> /dev/null || true
        wait "$XVFB_PID" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap end_display EXIT

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${screen}x24" 3> "$work/display" 2> "$work/xvfb.log" &
XVFB_PID=$!
for ((tenths = 0; tenths < 600; ++tenths)); do
    [[ -s $work/display ]] && break
    kill -0 "$XVFB_PID" 2> /dev/null || break
    sleep 0.1
done
if [[ ! -s $work/display ]]; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")" XVFB_PID
"$@"

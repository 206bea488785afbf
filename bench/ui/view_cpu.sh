#!/usr/bin/env bash
# The view's CPU share at 60 Hz, idle, while 16 parameters glide and while
# the guess panel animates with the meters moving, on a
# virtual display with JUCE's software renderer. Prints the message thread's
# share of one core (the view's tick and painting) and the X server's share
# for the same run.
#
# Usage: bench/ui/view_cpu.sh <path to ui_view_cpu> [seconds]
set -euo pipefail

tool=$1
seconds=${2:-10}
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for ((i = 0; i < 100; ++i)); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
# Without a window manager the protocol's atoms do not exist; JUCE only looks them up.
/usr/bin/python3 "$(dirname "$0")/../../tests/e2e/x11_window.py" intern

# CPU ticks of a process, user plus system.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

for scale in 1 2; do
    for mode in idle glide animate; do
        before=$(ticks "$xvfb_pid")
        result=$("$tool" --mode "$mode" --seconds "$seconds" --scale "$scale")
        after=$(ticks "$xvfb_pid")
        # The X server also drew the window's first frames during the tool's 1.5 s of settling.
        xserver=$(awk -v ticks="$((after - before))" -v hz="$hz" 'BEGIN { printf "%.3f", ticks / hz }')
        echo "${result%\}}, \"xServerCpuSeconds\": $xserver}"
    done
done

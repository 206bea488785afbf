#!/usr/bin/env bash
# The view's CPU share at 60 Hz, idle, while 16 parameters glide and while
# the guess panel animates with the meters moving, on a
# virtual display with JUCE's software renderer. Prints the message thread's
# share of one core (the view's tick and painting) and the X server's share
# for the same run.
#
# With a second tool (built from an earlier commit), each measurement runs
# with both, one right after the other, and a table compares them: on a
# shared machine the ratio says more than either share.
#
# Usage: bench/ui/view_cpu.sh <path to ui_view_cpu> [seconds] [baseline ui_view_cpu]
set -euo pipefail

tool=$1
seconds=${2:-10}
baseline=${3:-}
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Room for the window at scale 2: on a smaller screen it would open at a smaller scale.
Xvfb -displayfd 3 -noreset -screen 0 2400x1600x24 3> "$work/display" 2> "$work/xvfb.log" &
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

# One run: the tool's JSON line with the X server's CPU seconds added.
measure() {
    local before after result xserver
    before=$(ticks "$xvfb_pid")
    result=$("$1" --mode "$2" --seconds "$seconds" --scale "$3")
    after=$(ticks "$xvfb_pid")
    # The X server also drew the window's first frames during the tool's 1.5 s of settling.
    xserver=$(awk -v ticks="$((after - before))" -v hz="$hz" 'BEGIN { printf "%.3f", ticks / hz }')
    echo "${result%\}}, \"xServerCpuSeconds\": $xserver}"
}

# A member of a JSON line.
field() { sed -E "s/.*\"$2\": ([0-9.eE+-]+).*/\1/" <<< "$1"; }

echo "load average at start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
summary=()
for scale in 1 2; do
    for mode in idle glide animate; do
        after=$(measure "$tool" "$mode" "$scale")
        echo "$after"
        line=$(awk -v m="$mode" -v s="$scale" -v share="$(field "$after" share)" -v fps="$(field "$after" framesPerSecond)" \
            'BEGIN { printf "%-8s %5s %8.1f %% %7.1f", m, s, 100 * share, fps }')
        if [[ -n "$baseline" ]]; then
            before=$(measure "$baseline" "$mode" "$scale")
            echo "baseline: $before"
            line+=$(awk -v share="$(field "$before" share)" -v fps="$(field "$before" framesPerSecond)" \
                -v now="$(field "$after" share)" \
                'BEGIN { printf " %8.1f %% %7.1f %9.2f", 100 * share, fps, (share > 0 ? now / share : 0) }')
        fi
        summary+=("$line")
    done
done

echo "load average at end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
header="mode     scale  share   frames/s"
[[ -n "$baseline" ]] && header+="  baseline  frames/s  share ratio"
echo "$header"
printf '%s\n' "${summary[@]}"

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
# A run of the tool that fails ends the script, though it runs inside $(...).
shopt -s inherit_errexit

# Room for the window at scale 2: on a smaller screen it would open at a smaller scale. The display
# is fresh, as at the start of a session: the tool names for its window what it needs, as the
# program does.
if [[ -z ${XVFB_PID:-} ]]; then
    exec bash "$(dirname "$0")/../../tests/support/on_fresh_display.sh" --screen 2400x1600 bash "$0" "$@"
fi

tool=$1
seconds=${2:-10}
baseline=${3:-}

# CPU ticks of a process, user plus system.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# One run: the tool's JSON line with the X server's CPU seconds added.
measure() {
    local before after result xserver
    before=$(ticks "$XVFB_PID")
    result=$("$1" --mode "$2" --seconds "$seconds" --scale "$3")
    after=$(ticks "$XVFB_PID")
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

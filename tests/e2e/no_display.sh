#!/usr/bin/env bash
# Started without a display it can show its window on, the application says so and ends: DISPLAY
# unset, a display that no server serves, a TCP display that nothing listens on, an 8-bit display,
# and a 30-bit display that shares no memory with it (these two open, but offer no visual that the
# window can be drawn with). Each time it writes one line naming the display and the reason, ends
# with code 1 (no crash, nothing left running, no window), and leaves the settings file byte for
# byte as it was. With DISPLAY unset it tries no display at all: no X server's socket or port is
# reached for. A 30-bit display that does share memory is drawn on through its 32-bit visual, and
# is not refused: the window shows, drawn, and closes cleanly.
#
# Usage: no_display.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

command -v strace > /dev/null || fail "strace is missing; scripts/setup installs it"
rm -f "$out"/connects-*.trace "$out"/xvfb-*.log "$out"/*.png

no_audio_server
fresh_home no-display
settings="$HOME/.config/Quorvane.settings"
cp "$settings" "$work/before.settings"

# A display number with no local server (no socket, no lock) and no TCP server behind it.
unserved_display() {
    "$python" - << 'PY'
import os, socket
for number in range(187, 400):
    if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        continue
    with socket.socket() as probe:
        if probe.connect_ex(("127.0.0.1", 6000 + number)) == 0:
            continue
    print(number)
    break
PY
}
number=$(unserved_display)
[[ -n $number ]] || fail "no display number without a server was found"

# Starts a virtual display of 1600 x 1000 pixels at depth $2 (Xvfb's options may follow), as
# start_display starts its own; its log is $out/xvfb-$1.log. Sets display_name.
start_display_at_depth() {
    local label=$1 depth=$2 number_file="$work/display-$1"
    Xvfb -displayfd 3 -noreset -nolisten tcp "${@:3}" -screen 0 "1600x1000x$depth" 3> "$number_file" 2> "$out/xvfb-$label.log" &
    pids+=($!)
    server_pids+=($!)
    wait_for 60 test -s "$number_file" || fail "Xvfb did not start: $(cat "$out/xvfb-$label.log")"
    display_name=":$(head -n 1 "$number_file")"
    wait_for 60 env DISPLAY="$display_name" xdpyinfo || fail "display $display_name does not answer"
    note "display $display_name: $label"
}

# Runs the application with DISPLAY as $2 ("-" leaves it unset), under the command in the array
# launcher when one is set, and checks how it ends.
launcher=()
leaks_checked=1
refused() {
    local name=$1 display=$2 expected_line=$3 environment=(env)
    step "$name"
    app_log="$out/app-$name.log"
    app_runs=$((app_runs + 1))
    use_sanitizer_options
    ((leaks_checked)) || export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
    if [[ $display == - ]]; then
        environment+=(-u DISPLAY)
    else
        environment+=("DISPLAY=$display")
    fi
    setsid "${environment[@]}" ${launcher[@]+"${launcher[@]}"} "$app" > "$app_log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    local started=$EPOCHREALTIME
    wait_app_end
    note "the application ended $(seconds_since "$started") s after it started, exit code $app_status"
    ((app_status == 1)) || fail "exit code $app_status, not 1"
    [[ -z $(pgrep -s "$app_pid" || true) ]] || fail "processes of the application's session still run: $(pgrep -a -s "$app_pid")"
    [[ $(cat "$app_log") == "$expected_line" ]] || fail "the application said: $(cat "$app_log")"
    cmp -s "$settings" "$work/before.settings" || fail "the settings file changed"
    [[ $(ls "$HOME/.config") == Quorvane.settings ]] || fail "files beside the settings: $(ls "$HOME/.config" | xargs)"
}

# `refused`, with every connect() of the application and its threads recorded by strace into
# $out/connects-$1.trace, whose name it sets in `trace`. LeakSanitizer cannot stop the threads of a
# process that another one traces, so these runs check no leaks; the same cases ran untraced before.
traced() {
    trace="$out/connects-$1.trace"
    launcher=(strace -f -qq -e trace=connect -o "$trace")
    leaks_checked=0
    refused "$1, traced" "${@:2}"
    launcher=()
    leaks_checked=1
}

# The connect() calls in a trace that reach for an X server: its socket in the file system or the
# abstract one (both /tmp/.X11-unix/XN), or its TCP port (6000 + N).
x_connects() { grep -E 'connect\(.*(/tmp/\.X11-unix/|sin6?_port=htons\(6[0-9]{3}\))' "$1" || true; }

needed="Quorvane needs an X display to show its window"
refused "DISPLAY unset" - "$needed, and DISPLAY is not set"
refused "no server" ":$number" "$needed, and could not open the display \":$number\""
refused "nothing listening" "127.0.0.1:$number" "$needed, and could not open the display \"127.0.0.1:$number\""

# JUCE falls back to ":0.0" without DISPLAY, which may be somebody else's session. The trace of a
# display without a server shows what a try of one looks like, so that a trace with none means none.
traced "no server" ":$number" "$needed, and could not open the display \":$number\""
[[ -n $(x_connects "$trace") ]] || fail "the trace shows no try of the display :$number: $(cat "$trace")"
traced "DISPLAY unset" - "$needed, and DISPLAY is not set"
[[ -z $(x_connects "$trace") ]] || fail "with DISPLAY unset, the application reached for an X server: $(x_connects "$trace")"

no_visual="has no 16-, 24- or 32-bit colour visual to draw it with"
start_display_at_depth 8-bit 8
refused "8-bit display" "$display_name" "$needed, and the display \"$display_name\" $no_visual"
start_display_at_depth 30-bit-without-shared-memory 30 -extension MIT-SHM
refused "30-bit display without shared memory" "$display_name" "$needed, and the display \"$display_name\" $no_visual"

step "30-bit display with shared memory"
start_display_at_depth 30-bit 30
export DISPLAY=$display_name
fresh_home deep-colour
start_app deep-colour
drawn() { import -window root "$out/deep-colour.png" && screens origin "$out/deep-colour.png"; }
wait_for 120 drawn || fail "the window on the 30-bit display was not drawn within 120 s"
close_app deep-colour

echo "PASS: without a display it can draw on, the application said which and why and ended with code 1 seven times," \
    "the settings file untouched, trying no display with DISPLAY unset; on a 30-bit display it drew its window"

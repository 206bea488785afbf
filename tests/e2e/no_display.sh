#!/usr/bin/env bash
# Started without a display it can reach, the application says so and ends: DISPLAY unset, a display
# that no server serves, and a TCP display that nothing listens on. Each time it writes one line
# naming the display it tried, ends with code 1 (no crash, nothing left running, no window), and
# leaves the settings file as it was.
#
# Usage: no_display.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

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

# Runs the application with DISPLAY as $2 ("-" leaves it unset) and checks how it ends.
refused() {
    local name=$1 display=$2 expected_line=$3
    step "$name"
    app_log="$out/app-$name.log"
    app_runs=$((app_runs + 1))
    use_sanitizer_options
    if [[ $display == - ]]; then
        setsid env -u DISPLAY "$app" > "$app_log" 2>&1 &
    else
        setsid env DISPLAY="$display" "$app" > "$app_log" 2>&1 &
    fi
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

needed="Quorvane needs an X display to show its window"
refused "DISPLAY unset" - "$needed, and DISPLAY is not set"
refused "no server" ":$number" "$needed, and could not open the display \":$number\""
refused "nothing listening" "127.0.0.1:$number" "$needed, and could not open the display \"127.0.0.1:$number\""

echo "PASS: without a display, the application said which and ended with code 1 three times, the settings file untouched"

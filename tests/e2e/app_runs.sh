#!/usr/bin/env bash
# Starts the built application as a person would, on a virtual display with a
# dummy JACK server: the window "Quorvane" opens, its outputs reach JACK,
# three seconds of its output are recorded and checked, a screenshot shows the
# interface at scale 1 (the Oscillators page where the layout puts it, no
# missing colour), and closing the window through the window manager protocol
# ends it cleanly (exit code 0, no sanitizer report).
#
# Usage: app_runs.sh <path to the Quorvane executable> <folder for the output>
# The test starts and stops its own X server and JACK server; nothing it
# starts outlives it.
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
command -v import > /dev/null || fail "import is missing; scripts/setup installs it"

start_display
start_jack
fresh_home run
start_app
echo "window $window: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"

# The shell connects its outputs to the device it opened, "system"; should
# it not have done so within a few seconds, connect them here.
connected() { jack_lsp -c "Quorvane:out_$1" | grep -q "system:playback_$1"; }
wait_for 30 jack_lsp Quorvane:out_1 || fail "the application has no JACK output ports"
for channel in 1 2; do
    if ! wait_for 5 connected "$channel"; then
        echo "Quorvane:out_$channel was not connected; connecting it"
        jack_connect "Quorvane:out_$channel" "system:playback_$channel" || true
    fi
    connected "$channel" || fail "Quorvane:out_$channel is not connected"
done

capture_output 3

sleep 1
import -window root "$out/app_window.png"
"$python" "$here/check_view.py" "$out/app_window.png"

close_app run
[[ -s "$HOME/.config/Quorvane.settings" ]] || fail "the settings file is gone"
grep -q 'windowX' "$HOME/.config/Quorvane.settings" || fail "the shell did not save its settings on closing"
echo "PASS: window opened, 3 s of finite output recorded, closed with exit code 0"

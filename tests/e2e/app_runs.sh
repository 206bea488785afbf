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
python=/usr/bin/python3

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in Xvfb xdpyinfo xdotool jackd jack_lsp jack_connect jack_capture import "$python"; do
    command -v "$tool" > /dev/null || fail "$tool is missing; scripts/setup installs it"
done
[[ -x "$app" ]] || fail "no application at $app"

mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until a command succeeds, for at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    for ((i = 0; i < seconds * 10; ++i)); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# An X server on a free display. -noreset keeps the window manager atoms
# below alive between clients.
Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
wait_for 10 xdpyinfo || fail "display $DISPLAY does not answer"

# Without a window manager nobody has created the atoms of the window manager
# protocol, and JUCE only looks them up: create them, so that the window
# accepts WM_DELETE_WINDOW as on a desktop.
"$python" "$here/x11_window.py" intern

# A JACK server of our own, under a name no other test uses.
export JACK_DEFAULT_SERVER="quorvane-e2e-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)
wait_for 10 jack_lsp || fail "jackd did not start: $(cat "$work/jackd.log")"

# A fresh home whose settings file chooses JACK as the audio device.
export HOME="$work/home"
mkdir -p "$HOME/.config"
cat > "$HOME/.config/Quorvane.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
SETTINGS

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$app" > "$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

wait_for 60 xdotool search --onlyvisible --name '^Quorvane$' || fail "no window named Quorvane: $(cat "$work/app.log")"
window=$(xdotool search --onlyvisible --name '^Quorvane$' | head -n 1)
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

jack_capture --daemon -d 3 -f wav --port Quorvane:out_1 --port Quorvane:out_2 "$work/capture.wav"
"$python" "$here/check_capture.py" "$work/capture.wav" 48000 3

sleep 1
import -window root "$out/app_window.png"
"$python" "$here/check_view.py" "$out/app_window.png"

kill -0 "$app_pid" 2> /dev/null || fail "the application died: $(cat "$work/app.log")"
"$python" "$here/x11_window.py" close "$window"
exited=0
for ((i = 0; i < 300; ++i)); do
    if ! kill -0 "$app_pid" 2> /dev/null; then
        exited=1
        break
    fi
    sleep 0.1
done
((exited)) || fail "the application did not quit within 30 s after its window was closed"
status=0
wait "$app_pid" || status=$?
cp "$work/app.log" "$out/app.log"

if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$work/app.log"; then
    cat "$work/app.log" >&2
    fail "sanitizer report"
fi
((status == 0)) || fail "exit code $status: $(cat "$work/app.log")"
[[ -s "$HOME/.config/Quorvane.settings" ]] || fail "the settings file is gone"
grep -q 'windowX' "$HOME/.config/Quorvane.settings" || fail "the shell did not save its settings on closing"
echo "PASS: window opened, 3 s of finite output recorded, closed with exit code 0"

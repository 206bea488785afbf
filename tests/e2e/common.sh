# Shared by the end-to-end tests: a virtual display and a dummy JACK server of their own, a fresh
# home whose settings choose JACK, and starting and closing the application as a person does.
# Source it after setting `app`, `out` and `here`; everything it starts ends with the test.

python=/usr/bin/python3

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in Xvfb xdpyinfo xdotool jackd jack_lsp jack_connect jack_capture "$python"; do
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

start_display() {
    Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 3> "$work/display" 2> "$work/xvfb.log" &
    pids+=($!)
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    wait_for 10 xdpyinfo || fail "display $DISPLAY does not answer"
    # Without a window manager the atoms of its protocol do not exist, and JUCE only looks them up.
    "$python" "$here/x11_window.py" intern
}

start_jack() {
    export JACK_DEFAULT_SERVER="quorvane-e2e-$$"
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    pids+=($!)
    wait_for 10 jack_lsp || fail "jackd did not start: $(cat "$work/jackd.log")"
}

# A fresh home whose settings file chooses JACK as the audio device.
fresh_home() {
    export HOME="$work/home-$1"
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
}

# Starts the application in $HOME and waits for its window; sets app_pid and window.
start_app() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    wait_for 60 xdotool search --onlyvisible --name '^Quorvane$' || fail "no window named Quorvane: $(cat "$work/app.log")"
    window=$(xdotool search --onlyvisible --name '^Quorvane$' | head -n 1)
}

# Records $1 seconds of the application's output and checks that every sample is finite.
capture_output() {
    wait_for 30 jack_lsp Quorvane:out_1 || fail "the application has no JACK output ports"
    jack_capture --daemon -d "$1" -f wav --port Quorvane:out_1 --port Quorvane:out_2 "$work/capture.wav"
    "$python" "$here/check_capture.py" "$work/capture.wav" 48000 "$1"
    rm -f "$work/capture.wav"
}

# Closes the window through the window manager protocol (the shell saves its state on quit) and
# checks a clean exit: code 0 and no sanitizer report. The log is kept in $out/app-$1.log.
close_app() {
    kill -0 "$app_pid" 2> /dev/null || fail "the application died: $(cat "$work/app.log")"
    "$python" "$here/x11_window.py" close "$window"
    local exited=0 status=0
    for ((i = 0; i < 300; ++i)); do
        if ! kill -0 "$app_pid" 2> /dev/null; then
            exited=1
            break
        fi
        sleep 0.1
    done
    ((exited)) || fail "the application did not quit within 30 s after its window was closed"
    wait "$app_pid" || status=$?
    cp "$work/app.log" "$out/app-$1.log"
    if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$work/app.log"; then
        cat "$work/app.log" >&2
        fail "sanitizer report"
    fi
    ((status == 0)) || fail "exit code $status: $(cat "$work/app.log")"
}

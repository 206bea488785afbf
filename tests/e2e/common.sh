# Shared by the end-to-end tests: a virtual display and a dummy JACK server of their own, a fresh
# home whose settings choose JACK, and starting and closing the application as a person does.
# Source it after setting `app`, `out` and `here`; everything it starts ends with the test.
#
# Several of these tests may run at once (ctest runs tests side by side, and so may other builds on
# the machine), so nothing here is shared between two runs: Xvfb picks a free display itself, the
# JACK server has a name of its own, and home, captures and logs live in this run's folders.
# Each step is announced with `step NAME`; a failure names the step and the application's log, and
# every log (the application's runs, jackd, Xvfb) stays in $out whatever the outcome.

python=/usr/bin/python3
source "$here/sanitizer_options.sh"
# Checks of screenshots (screens.py).
screens() { "$python" "$here/screens.py" "$@"; }
# A quick read of the screen at canvas coordinates, for states too short-lived for screenshots; the
# test sets the canvas origin ox, oy first.
screen() { "$python" "$here/x11_window.py" "$1" "$((ox + $2))" "$((oy + $3))" "${@:4}"; }
# Waits for at most $1 seconds until every condition that follows holds on the screen, reading it about
# every 50 ms in one process (x11_window.py until; a "#X,Y,W,H" prints that region's digest then, and
# a "!X,Y" clicks there right after). Canvas coordinates, placed by ox, oy and `scale`.
screen_until() { "$python" "$here/x11_window.py" until "$ox" "$oy" "${scale:-1}" "$@"; }
# screen_until in the background, for what the test's next act brings about, returning once it has
# taken its first look at the screen: started together with the act, its first look could come after
# the program has already shown the state (and, for a state that lasts a moment, taken it away again).
# Sets watcher, for the test to wait on once it has acted.
watch_until() {
    local ready="$work/watching-$((++watcher_count))"
    "$python" "$here/x11_window.py" until --ready "$ready" "$ox" "$oy" "${scale:-1}" "$@" &
    watcher=$!
    first_look "$ready" "$watcher"
}
# Waits until the watcher $2 has made the file $1 to say that it has looked (or has ended, which the
# test learns when it waits on it).
first_look() {
    wait_for 120 eval "[[ -e '$1' ]] || ! kill -0 $2" || fail "a watcher did not take its first look within 120 s"
}
watcher_count=0
# While a preview plays the play button shows a square, whose corner lies off the triangle it shows
# otherwise; (10, 246) is a spot of the guess panel where nothing is drawn.
preview_playing="55,193~@10,246"
preview_stopped="55,193=@10,246"
step_name="start"
doing="" # what the shared functions below are doing, for the failure message

# Prints a line with the seconds since the test started and the machine's load.
note() { echo "[$SECONDS s, load $(cut -d ' ' -f 1 /proc/loadavg)] $*"; }

# The seconds, to a tenth, since a time taken from $EPOCHREALTIME.
seconds_since() { "$python" -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.1f}')" "$1" "$EPOCHREALTIME"; }

step() {
    step_name=$1
    note "step: $step_name"
}

# The application writes to its log only what the sanitizers and JACK's client library report, so an
# empty log is the usual case and is said to be so.
show_app_log() {
    [[ -n "${app_log:-}" ]] || return 0
    if kill -0 "$app_pid" 2> /dev/null; then
        echo "--- the application ($app_pid) is running" >&2
    else
        echo "--- the application ($app_pid) has ended" >&2
    fi
    if [[ -s "$app_log" ]]; then
        echo "--- the last lines of its log, $app_log:" >&2
        tail -n 40 "$app_log" >&2
    else
        echo "--- its log, $app_log, is empty: no sanitizer or JACK report" >&2
    fi
}

# Takes a screenshot of the whole screen at a failure, named after the step, while a display answers,
# and prints where it is. A display that has ended, or one that does not answer within seconds, gives none.
failure_screenshot() {
    [[ -n "${DISPLAY:-}" && -n "${out:-}" ]] || return 0
    timeout 10 xdpyinfo > /dev/null 2>&1 || return 0
    local name
    name=$(tr -cs 'a-zA-Z0-9' '-' <<< "$step_name" | cut -c 1-60)
    local shot="$out/fail-${name%-}.png"
    timeout 30 import -window root "$shot" 2> /dev/null && echo "$shot"
}

# Says that the step failed and why, with what was on the screen then: "(screen: FILE)" ends the line.
say_failure() {
    local at=$SECONDS shot
    shot=$(failure_screenshot || true)
    echo "FAIL in step \"$step_name\"${doing:+ while $doing} after $at s: $*${shot:+ (screen: $shot)}" >&2
    show_app_log
}

fail() {
    say_failure "$@"
    exit 1
}

# A command that fails outside a check (set -e ends the test) is reported like a failed check.
report_error() {
    say_failure "\"$2\" failed with status $1 (line $3)"
}
trap 'report_error $? "$BASH_COMMAND" $LINENO' ERR

for tool in Xvfb xdpyinfo xdotool jackd jack_lsp jack_connect jack_capture "$python"; do
    command -v "$tool" > /dev/null || fail "$tool is missing; scripts/setup installs it"
done
[[ -x "$app" ]] || fail "no application at $app"

mkdir -p "$out"
rm -f "$out"/app-*.log "$out"/jackd.log "$out"/xvfb.log
work=$(mktemp -d)
export TMPDIR="$work"
pids=()        # everything the test started, in order
server_pids=() # of those, the X and JACK servers
app_runs=0

# How long a process the test started has, once asked with SIGTERM, to end before it is killed.
# The application saves its session first, which takes seconds under a sanitizer on a loaded machine.
cleanup_grace=${cleanup_grace:-30}

# Asks the processes given to end with SIGTERM, waits at most $cleanup_grace seconds, then kills
# those still running (a hung application answers no signal but SIGKILL) and says which.
stop_processes() {
    local pid running deadline=$((SECONDS + cleanup_grace))
    (($# > 0)) || return 0
    kill -TERM "$@" 2> /dev/null || true
    while :; do
        running=()
        for pid in "$@"; do
            kill -0 "$pid" 2> /dev/null && running+=("$pid")
        done
        ((${#running[@]} > 0)) || break
        if ((SECONDS >= deadline)); then
            note "still running $cleanup_grace s after SIGTERM, so killed: $(ps -o pid=,comm= -p "$(IFS=,; echo "${running[*]}")" | xargs)"
            kill -KILL "${running[@]}" 2> /dev/null || true
            break
        fi
        sleep 0.1
    done
    for pid in "$@"; do
        wait "$pid" 2> /dev/null || true
    done
}

# The clients (the application, recorders, a window manager) go before the servers: a JACK client
# whose server is gone may hang in a JACK call, and one killed inside it can leave JACK's metadata
# store locked for every later client; a JACK server killed leaves its entry in JACK's registry.
cleanup() {
    local pid clients=()
    for pid in "${pids[@]}"; do
        [[ " ${server_pids[*]} " == *" $pid "* ]] || clients+=("$pid")
    done
    stop_processes "${clients[@]}"
    stop_processes "${server_pids[@]}"
    cp "$work/jackd.log" "$out/jackd.log" 2> /dev/null || true
    cp "$work/xvfb.log" "$out/xvfb.log" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until a command succeeds, for at most $1 seconds (checked about ten times a second).
wait_for() {
    local seconds=$1 deadline
    shift
    deadline=$((SECONDS + seconds))
    while ((SECONDS < deadline)); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    "$@" > /dev/null 2>&1
}

# Starts a virtual display of 1600 x 1000 pixels, or of the size given as WIDTHxHEIGHT; sets
# display_pid. No client has named any atom of a window manager's protocol on it yet, as on a display
# that a session has just started.
start_display() {
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${1:-1600x1000}x24" 3> "$work/display" 2> "$work/xvfb.log" &
    display_pid=$!
    pids+=($display_pid)
    server_pids+=($display_pid)
    wait_for 60 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$work/display")"
    wait_for 60 xdpyinfo || fail "display $DISPLAY does not answer"
    note "display $DISPLAY"
}

# Ends the display started last, or the Xvfb whose process is $1, with SIGTERM, as an X server ends
# at a logout, and waits for it.
end_display() {
    local pid=${1:-$display_pid}
    kill -TERM "$pid"
    wait "$pid" 2> /dev/null || true
    rm -f "$work/display"
}

# JACK keeps a registry of running servers with room for eight, shared by every user of the machine:
# when other tests or builds fill it, jackd exits at once, so it is tried again while the others end,
# for up to five minutes. Entries that killed servers left behind are freed first (jack_registry.py).
period_frames=256
start_jack() {
    export JACK_DEFAULT_SERVER="quorvane-e2e-$$-$RANDOM"
    # JACK's clients (the application, jack_capture) must never start a server of their own.
    export JACK_NO_START_SERVER=1
    local deadline=$((SECONDS + 300)) jackd_pid
    jackd_answers() { jack_lsp > /dev/null 2>&1 || ! kill -0 "$jackd_pid" 2> /dev/null; }
    while :; do
        "$python" "$here/jack_registry.py" prune || fail "JACK's server registry could not be read"
        jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$period_frames" >> "$work/jackd.log" 2>&1 &
        jackd_pid=$!
        pids+=($jackd_pid)
        server_pids+=($jackd_pid)
        wait_for 60 jackd_answers
        # A server starting beside others has been seen to refuse a client right after answering one.
        kill -0 "$jackd_pid" 2> /dev/null && wait_for 20 jack_lsp && break
        kill -0 "$jackd_pid" 2> /dev/null && fail "jackd does not answer: $(cat "$work/jackd.log")"
        ((SECONDS < deadline)) || fail "jackd did not start: $(cat "$work/jackd.log")"
        note "jackd ended at start; trying again"
        sleep 2
    done
    jack_server_started=1
    note "JACK server $JACK_DEFAULT_SERVER"
}

# No audio device for the application: a JACK server name nobody runs, and JACK's clients never start
# one of their own.
no_audio_server() {
    export JACK_DEFAULT_SERVER="quorvane-e2e-none-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
}

# A home as a new account has it: no ~/.config (nor the folder XDG_CONFIG_HOME names) and no
# settings, so the application opens the default audio device.
bare_home() {
    home_name=$1
    export HOME="$work/home-$1"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$HOME"
}

# A fresh home whose settings file chooses JACK as the audio device.
fresh_home() {
    bare_home "$1"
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

# Starts the application in $HOME and waits for its window; sets app_pid, app_log and window.
# The log goes to $out/app-NAME.log (NAME defaults to the run's number); $work/app.log points to it.
# A command in the array app_launcher (for example prlimit and its options), when set, starts it.
start_app() {
    app_runs=$((app_runs + 1))
    app_log="$out/app-${1:-$app_runs}.log"
    doing="starting the application (run $app_runs, home ${home_name:-none})"
    ln -sfn "$app_log" "$work/app.log"
    use_sanitizer_options
    local started=$SECONDS
    # In a session of its own, as a desktop starts a program. Where the kernel schedules by session
    # (Debian's default), a busy core is then shared between the application and the session that
    # started the test (its tools, and anything run beside it there), not thread by thread among all.
    local attempt
    for ((attempt = 1; ; ++attempt)); do
        setsid ${app_launcher[@]+"${app_launcher[@]}"} "$app" > "$app_log" 2>&1 &
        app_pid=$!
        pids+=($app_pid)
        wait_for 120 xdotool search --onlyvisible --name '^Quorvane$' \
            || fail "no window named Quorvane within 120 s of starting the application"
        # JACK's client library now and then fails to reach a server while others start beside it, and
        # the application then runs without its audio device, as it would for a person, who starts it
        # again. So does the test, up to two times; the log of each such start stays beside.
        ((${jack_server_started:-0})) && grep -qE '^Cannot open (JuceJackDummy|Quorvane) client' "$app_log" \
            && ((attempt < 3)) || break
        note "the application could not open its JACK client; starting it again"
        kill -KILL "$app_pid"
        wait "$app_pid" 2> /dev/null || true
        mv "$app_log" "${app_log%.log}-no-jack-$attempt.log"
        wait_for 60 eval "! xdotool search --onlyvisible --name '^Quorvane$'"
    done
    window=$(xdotool search --onlyvisible --name '^Quorvane$' | head -n 1)
    [[ $(ps -o sid= -p "$app_pid" | tr -d ' ') == "$app_pid" ]] || fail "the application is not in a session of its own"
    note "application $app_pid shows window $window after $((SECONDS - started)) s; log $app_log"
    doing=""
}

# The pointer and the keys at canvas coordinates (scale 1), placed by the canvas origin ox, oy that the
# test sets first; probe CHECK NAME ARGS... runs a screens.py check on the screenshot $out/NAME.png.
point() { xdotool mousemove --sync "$((ox + $1))" "$((oy + $2))"; }
click_at() {
    point "$1" "$2"
    xdotool click 1
}
key() { xdotool key --clearmodifiers "$@"; }
probe() { screens "$1" "$out/$2.png" "$origin" "${@:3}"; }

# Waits for the application's JACK outputs and connects them to the device's playback ports, should
# the shell not have done so within a few seconds.
connect_outputs() {
    connected() { jack_lsp -c "Quorvane:out_$1" | grep -q "system:playback_$1"; }
    wait_for 60 jack_lsp Quorvane:out_1 || fail "the application has no JACK output ports"
    local channel
    for channel in 1 2; do
        wait_for 5 connected "$channel" || jack_connect "Quorvane:out_$channel" "system:playback_$channel" || true
    done
}

# Records $1 seconds of the application's output into $2 (default: a file of this run in $out) and
# checks that every sample is finite and within full scale. Options for check_capture.py may follow.
# JACK's clients share a metadata store (Berkeley DB), which a client opening beside others at times
# finds locked ("Cannot open DB environment: Resource temporarily unavailable"): jack_capture then
# cannot open its client and ends at once, as the application's own client may (start_app). A
# recorder that ended so is started again, up to three times.
capture_output() {
    local seconds=$1 file=${2:-$out/capture-$app_runs.wav} attempt
    doing="recording $seconds s of the output (run $app_runs)"
    wait_for 60 jack_lsp Quorvane:out_1 || fail "the application has no JACK output ports"
    for ((attempt = 1; ; ++attempt)); do
        jack_capture --daemon -d "$seconds" -f wav --port Quorvane:out_1 --port Quorvane:out_2 "$file" && break
        ((attempt < 3)) || fail "jack_capture could not record the application's output"
        note "jack_capture could not record; starting it again"
    done
    "$python" "$here/check_capture.py" "$file" 48000 "$seconds" "${@:3}" || fail "the recorded output is wrong"
    doing=""
}

# Recordings that last until stop_recording. Without real-time scheduling a loaded machine makes JACK
# clients miss cycles: the recorder then drops whole periods of what the application rendered (and the
# application may miss its own), so a tone comes out shorter than it was played. Which periods a
# recording lost cannot be told from another client's signal (each client misses different cycles),
# but jackd logs every cycle a client did not finish, and each such cycle of the recorder or the
# application costs the recording at most one period: stop_recording sets `dropped_frames` to that
# bound over the recording's span, for the checks to allow.
recorder_connected() {
    jack_lsp -c Quorvane:out_1 | grep -q jack_capture && jack_lsp -c Quorvane:out_2 | grep -q jack_capture
}
jackd_log_lines() { wc -l < "$work/jackd.log"; }

# Starts recording the application's output into $1 and returns once the recorder is connected.
start_recording() {
    wait_for 60 jack_lsp Quorvane:out_1 || fail "the application has no JACK output ports"
    recording_from=$(jackd_log_lines)
    local attempt
    recording_or_ended() { recorder_connected || ! kill -0 "$recorder_pid" 2> /dev/null; }
    for ((attempt = 1; ; ++attempt)); do
        rm -f "$1"
        jack_capture --daemon -f wav --port Quorvane:out_1 --port Quorvane:out_2 "$1" &
        recorder_pid=$!
        pids+=($recorder_pid)
        wait_for 60 recording_or_ended
        recorder_connected && return 0
        kill -0 "$recorder_pid" 2> /dev/null && fail "jack_capture did not connect to the application's outputs"
        ((attempt < 3)) || fail "jack_capture ended $attempt times before it connected to the application's outputs"
        note "jack_capture could not open its client; starting it again"
    done
}

stop_recording() {
    kill -INT "$recorder_pid"
    wait "$recorder_pid" || true
    local missed
    missed=$(tail -n "+$((recording_from + 1))" "$work/jackd.log" \
        | grep -cE 'client = (Quorvane|jack_capture[^ ]*) was not finished' || true)
    dropped_frames=$((missed * period_frames))
    note "recording stopped; $missed cycles of the recorder or the application missed during it"
}

# Presses Space once while recording into $1 until the play button shows that the preview has ended
# (should the view be too slow to show it playing, the recording alone decides), then checks that the
# recording holds the preview's tone.
space_plays_preview() {
    start_recording "$1"
    watch_until 30 "$preview_playing"
    xdotool key --clearmodifiers space
    wait "$watcher" || note "the play button was not seen playing"
    screen_until 30 "$preview_stopped" || fail "the play button still shows a preview 30 s after Space"
    stop_recording
    "$python" "$here/check_preview.py" "$1" 1.5 130.81 "$dropped_frames"
}

# Closes the window through the window manager protocol (the shell saves its state on quit) and
# checks a clean exit: code 0 and no sanitizer report. The log stays in $out/app-$1.log.
close_app() {
    doing="closing the application (run $app_runs${1:+, $1})"
    kill -0 "$app_pid" 2> /dev/null || fail "the application died before its window was closed"
    local closed_at=$EPOCHREALTIME
    "$python" "$here/x11_window.py" close "$window" || fail "the window could not be asked to close"
    if [[ -n "${1:-}" && "$app_log" != "$out/app-$1.log" ]]; then
        mv "$app_log" "$out/app-$1.log"
        app_log="$out/app-$1.log"
        ln -sfn "$app_log" "$work/app.log"
    fi
    wait_app_end
    note "application $app_pid quit $(seconds_since "$closed_at") s after its window was closed, exit code $app_status"
    ((app_status == 0)) || fail "exit code $app_status"
    doing=""
}

# Waits for at most 120 s for the application to end, which something has asked it to, and fails on
# a sanitizer report in its log; sets app_status to its exit code.
wait_app_end() {
    wait_for 120 eval "! kill -0 $app_pid" || fail "the application did not quit within 120 s"
    app_status=0
    wait "$app_pid" || app_status=$?
    if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' "$app_log"; then
        cat "$app_log" >&2
        fail "sanitizer report in $app_log"
    fi
}

# Prints the window of the question asked when the session could not be saved at quit, and fails
# when there is none.
failed_save_question() {
    xdotool search --onlyvisible --name "^Couldn't save this session$" | head -n 1 | grep .
}

# Presses an answer to that question: -1 "Try again", 1 "Quit without saving". Its two buttons sit
# side by side about its middle, their bottoms at 95 % of its height, "Try again" on the left.
press_answer() {
    local question X Y WIDTH HEIGHT WINDOW SCREEN
    question=$(failed_save_question) || fail "no question to answer"
    eval "$(xdotool getwindowgeometry --shell "$question")"
    xdotool mousemove --sync "$((X + WIDTH / 2 + $1 * 60))" "$((Y + HEIGHT * 95 / 100 - 14))" click 1
}

# A box of JUCE's (a question, a notice) is drawn once its ground, JUCE's colour for it, shows 6
# pixels inside both its lower corners: waits for at most 60 s for the window $1 to be drawn.
box_ground="38,50,56"
box_drawn() {
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    "$python" "$here/x11_window.py" until 0 0 1 60 \
        "$((X + 6)),$((Y + HEIGHT - 6))=$box_ground" "$((X + WIDTH - 6)),$((Y + HEIGHT - 6))=$box_ground" > /dev/null
}

# Moves the window to X, Y (a setting the next save must write) and waits until the application has
# heard of the move. It hears of it from the display in its own time, and a signal's save, unlike a
# close through the display, may come first and find nothing to save. The pointer's events reach it
# after the move's, so a page tab seen lit under the pointer means the move was heard. Sets origin.
move_window() {
    local shot="$out/moved-to-$1-$2"
    xdotool windowmove "$window" "$1" "$2"
    xdotool mousemove --sync 0 0
    drawn() { import -window root "$shot.png" && screens origin "$shot.png"; }
    wait_for 120 drawn || fail "the moved window's view was not drawn"
    origin=$(screens origin "$shot.png")
    IFS=, read -r ox oy <<< "$origin"
    point 215 271
    lit() { import -window root "$shot-pointed.png" && screens differ "$shot.png" "$shot-pointed.png" "$origin" 180 262 30 4; }
    wait_for 120 lit || fail "the moved window's view did not answer the pointer"
    xdotool mousemove --sync 0 0
}

# Runs COMMAND... (which asks the application to quit while its save cannot succeed) and waits for
# at most 60 s until the question about the failed save is on screen and drawn. The screenshot stays
# as $out/NAME.png.
failed_save_asked() {
    local name=$1
    shift
    "$@"
    wait_for 60 failed_save_question || fail "no question about the failed save within 60 s"
    box_drawn "$(failed_save_question)" || fail "the question about the failed save was not drawn within 60 s"
    import -window root "$out/$name.png"
}

# Opens the shell's Options menu (the button at the left of the window's title bar) and, once its
# items are laid out, presses the item $1 % down it, until the window named $2 shows (Save current
# state... lies 40 % down, Load a saved state... 60 %). A menu takes no press in its first quarter
# second, so a press that came too soon is made again, but only while the menu still shows: one made
# after it has gone would land on the window beneath.
options_menu_item() {
    local percent=$1 title=$2 X Y WIDTH HEIGHT WINDOW SCREEN attempt
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync "$((X + 38))" "$((Y + 14))" click 1
    menu_laid_out() {
        local menu
        menu=$(xdotool search --onlyvisible --name '^menu$' | head -n 1) && eval "$(xdotool getwindowgeometry --shell "$menu")" \
            && ((HEIGHT > 100))
    }
    wait_for 60 menu_laid_out || fail "the Options menu did not open"
    titled() { xdotool search --onlyvisible --name "^$title\$"; }
    for ((attempt = 0; attempt < 10; ++attempt)); do
        menu_laid_out || break
        xdotool mousemove --sync "$((X + 80))" "$((Y + HEIGHT * percent / 100))" click 1
        wait_for 5 titled && return 0
    done
    wait_for 60 titled || fail "the Options menu opened no \"$title\""
}

chooser_ground="38,50,56"
chooser_outline="142,152,155"
in_chooser() { "$python" "$here/x11_window.py" until "$X" "$Y" 1 "$@" > /dev/null; }
# Finds the chooser titled $1 and, once it is drawn, presses its file name field (whose outline runs
# 74 pixels above the chooser's bottom) and waits until the field shows the keyboard focus. Sets X, Y,
# WIDTH and HEIGHT to the chooser's place and size, which the caller declares local.
focus_chooser_field() {
    local title=$1 chooser WINDOW SCREEN
    wait_for 60 xdotool search --onlyvisible --name "^$title\$" || fail "no file chooser \"$title\""
    chooser=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$chooser")"
    local top=$((HEIGHT - 74))
    in_chooser 60 "6,$((HEIGHT - 6))=$chooser_ground" "306,$top=$chooser_outline" || fail "the file chooser \"$title\" was not drawn within 60 s"
    xdotool mousemove --sync "$((X + 306))" "$((Y + top + 10))" click 1
    in_chooser 60 "306,$((top + 1))=$chooser_outline" || fail "the file name field of \"$title\" did not take the keyboard focus"
}

# The framework's own file chooser, titled $1: once it is drawn, a press on its file name field, which
# then shows the keyboard focus (its outline two pixels thick), the path $2 typed, the screenshot
# $out/$3.png, and Return, which takes the file's folder and leaves only its name in the field; once
# the field shows that, Return again accepts the file. Keys sent before the field shows the focus
# would go wherever the focus was.
choose_file() {
    local path=$2 X Y WIDTH HEIGHT before typed
    focus_chooser_field "$1"
    # The field's text lies 4 pixels inside its outline.
    local text=(46 "$((HEIGHT - 70))" 530 16)
    field_text() { "$python" "$here/x11_window.py" digest "$((X + text[0]))" "$((Y + text[1]))" "${text[2]}" "${text[3]}"; }
    field_shows_other_than() { [[ $(field_text) != "$1" ]]; }
    key ctrl+a
    before=$(field_text)
    xdotool type --delay 20 "$path"
    wait_for 60 field_shows_other_than "$before" || fail "the path typed did not show in the file name field"
    [[ -z "${3:-}" ]] || import -window root "$out/$3.png"
    typed=$(field_text)
    key Return
    wait_for 60 field_shows_other_than "$typed" || fail "the file name field did not take Return"
    key Return
}

# The framework's own file chooser, titled $1, as a person uses its buttons: once it is drawn, a press
# on its file name field, the name $2 typed there (a name in the folder the chooser shows), then the
# whole field selected, which it shows only once it has taken every key typed before; the screenshot
# $out/$4.png, and a click on the button $3: "ok" (Open or Save, at the lower right) or "cancel" (left
# of it). The selection's left end lies 46 pixels in from the chooser's left, 60 above its bottom.
chooser_selection="56,102,120"
click_in_chooser_after_typing() {
    local name=$2 button=$3 X Y WIDTH HEIGHT
    # The press on the field selects the name it holds; the first key typed replaces it.
    focus_chooser_field "$1"
    local selected="46,$((HEIGHT - 60))"
    xdotool type --delay 20 "$name"
    in_chooser 60 "$selected~$chooser_selection" || fail "the name typed did not show in the file name field"
    key ctrl+a
    in_chooser 60 "$selected=$chooser_selection" || fail "the name typed in the file name field was not selected"
    [[ -z "${4:-}" ]] || import -window root "$out/$4.png"
    local x=$((WIDTH - 56))
    [[ $button == ok ]] || x=$((WIDTH - 148))
    xdotool mousemove --sync "$((X + x))" "$((Y + HEIGHT - 25))" click 1
}

#!/usr/bin/env bash
# A window destroyed by another program ends the session as the display's end does; any other window
# of the program so destroyed ends as if cancelled.
# - Two guesses answered, then the window destroyed from outside (xdotool windowclose, XDestroyWindow;
#   the X server stays): the application saves its session, says so in one line and ends with
#   code 0, its JACK client gone with it.
# - A second start has those answers; two more answered and the window closed, the session saved by
#   this second run is the one on disk: nothing of the first run is left to write an older one over it.
# - A state file saved, one more guess answered, and the "Load a saved state" chooser, opened on that
#   file, destroyed: a click on the canvas and Return answer a guess, and nothing is loaded (the
#   session saved at the close holds every answer, more than the state file).
# - The audio settings dialog destroyed: a click on Guess next guesses.
# - Under a file-size limit, the question about the failed save at the close destroyed: it is asked
#   again in a new window, the window's close leaves it asking, and both answers work: "Try again",
#   the limit lifted, saves and ends with code 0; "Quit without saving" ends with code 1 and the
#   settings file as it was.
#
# Usage: window_destroyed.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/answers.sh"

rm -f "$out"/*.png

# Presses Guess next, as NAME, and waits until the title's count of sounds changes.
guess_next() {
    local name=$1 i
    snap "$name-asked"
    click_at 732 202
    for ((i = 0; i < 240; ++i)); do
        snap "$name"
        counted_anew "$name" 2> /dev/null && return 0
        sleep 0.5
    done
    fail "Guess next guessed nothing; see $out/$name.png"
}

# Starts watching, in the background as $watcher, for a visible window named $1 other than the window
# $2, and returns once the watcher has taken its first look; the watcher writes the window it saw to
# $work/watched.
watch_for_window() {
    local ready="$work/looked-$((++looks))"
    (
        for ((i = 0; i < 1200; ++i)); do
            found=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | grep -vx "$2" | head -n 1 || true)
            touch "$ready"
            if [[ -n $found ]]; then
                echo "$found" > "$work/watched"
                exit 0
            fi
            sleep 0.1
        done
        exit 1
    ) &
    watcher=$!
    wait_for 60 eval "[[ -e '$ready' ]] || ! kill -0 $watcher" || fail "the watcher did not take its first look"
}
looks=0
dialog_ground="50,62,68"

# Starts the application, as NAME, under a file-size limit that fails its save, moves its window to
# X, Y (a setting to save, unlike the place it was saved in), closes it and destroys the question about
# the failed save; checks that the question is asked again in a new window, drawn, then closes the
# window again, which must leave the question asking: the answer pressed next tells. Keeps the
# settings file as it was in $work/before-limit.settings.
failed_save_destroyed() {
    local name=$1 first second
    cp "$settings" "$work/before-limit.settings"
    # The soft limit only, which the test may lift while the application runs.
    app_launcher=(prlimit "--fsize=$(($(stat -c %s "$settings") / 2)):unlimited")
    start_app "$name"
    app_launcher=()
    move_window "$2" "$3"
    failed_save_asked "$name-asked" "$python" "$here/x11_window.py" close "$window"
    first=$(failed_save_question)
    watch_for_window "^Couldn't save this session\$" "$first"
    xdotool windowclose "$first"
    wait "$watcher" || fail "the question was not asked again after its window was destroyed"
    second=$(cat "$work/watched")
    box_drawn "$second" || fail "the question asked again was not drawn within 60 s"
    import -window root "$out/$name-asked-again.png"
    # The close is handled before the press that answers it: X delivers both in order.
    "$python" "$here/x11_window.py" close "$window"
}
start_display
start_jack
fresh_home window-destroyed
settings="$HOME/.config/Quorvane.settings"

step "two guesses answered, then the window destroyed from outside"
start_app destroyed
first_pid=$app_pid
answer_two destroyed
destroyed_at=$EPOCHREALTIME
xdotool windowclose "$window"
wait_app_end
note "the application ended $(seconds_since "$destroyed_at") s after its window was destroyed, exit code $app_status"
((app_status == 0)) || fail "exit code $app_status"
[[ $(own_log_lines) == "Quorvane: the window was destroyed by another program; the session is saved" ]] \
    || fail "the application's log says, of itself: $(own_log_lines)"
! jack_lsp | grep -q '^Quorvane:' || fail "the application's JACK ports are still there: $(jack_lsp | grep '^Quorvane:' | xargs)"
"$python" "$here/saved_state.py" check "$settings" "$out/destroyed.xml"
first_entries=$(entries)
((first_entries >= 2)) || fail "the saved search holds $first_entries entries after two answers"

step "a second start answers two more and closes: its session stays on disk"
start_app second
answer_two second
close_app second
! kill -0 "$first_pid" 2> /dev/null || fail "the first run is still running"
second_entries=$(entries)
((second_entries >= first_entries + 2)) \
    || fail "the saved search holds $second_entries entries, $first_entries before two more answers"

step "the Load chooser destroyed, then Return on the canvas"
start_app load-chooser
answer_two load-chooser
state_file="$work/earlier.state"
options_menu_item 40 "Save current state"
choose_file "Save current state" "$state_file" save-chooser
wait_for 60 test -s "$state_file" || fail "Save current state... wrote no file"
wait_for 60 eval "! xdotool search --onlyvisible --name '^Save current state$'" || fail "the save chooser stayed after the save"
# One answer more than the state file holds: a load of it would show as fewer entries at the close.
click_at 620 271
answer load-chooser-third
options_menu_item 60 "Load a saved state"
chooser=$(xdotool search --onlyvisible --name '^Load a saved state$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$chooser")"
# Drawn: it opens on the state file, which Return would load.
"$python" "$here/x11_window.py" until "$X" "$Y" 1 60 "6,$((HEIGHT - 6))=$chooser_ground" > /dev/null \
    || fail "the Load chooser was not drawn within 60 s"
import -window root "$out/load-chooser-open.png"
xdotool windowclose "$chooser"
click_at 620 271
answer load-chooser-after
close_app load-chooser
# The state file was saved with two answers fewer than the session had at the close.
state_entries=$(entries)
((state_entries >= second_entries + 4)) \
    || fail "the saved search holds $state_entries entries, $second_entries before four answers: the state file was loaded"

step "the audio settings destroyed, then Guess next"
start_app audio-settings
answer_two audio-settings
options_menu_item 10 "Audio/MIDI Settings"
dialog=$(xdotool search --onlyvisible --name '^Audio/MIDI Settings$' | head -n 1)
box_ground=$dialog_ground box_drawn "$dialog" || fail "the audio settings were not drawn within 60 s"
import -window root "$out/audio-settings-open.png"
xdotool windowclose "$dialog"
guess_next audio-settings-guessed
close_app audio-settings

step "the question about a failed save destroyed, then \"Try again\""
failed_save_destroyed try-again 37 41
prlimit --pid "$app_pid" --fsize=unlimited
press_answer -1
wait_app_end
((app_status == 0)) || fail "\"Try again\" once the save could succeed ended the application with code $app_status"
grep -q 'name="windowX" val="37"' "$settings" || fail "the session was not saved: $(cat "$settings")"
"$python" "$here/saved_state.py" check "$settings" "$out/try-again.xml"

step "the question about a failed save destroyed, then \"Quit without saving\""
failed_save_destroyed quit-without-saving 53 59
press_answer 1
wait_app_end
((app_status == 1)) || fail "\"Quit without saving\" ended the application with code $app_status, not 1"
cmp -s "$settings" "$work/before-limit.settings" || fail "the settings file changed under the file-size limit"

echo "PASS: the window destroyed from outside saved the session ($first_entries entries, code 0); the second run's session ($second_entries entries) stayed on disk; the Load chooser destroyed loaded nothing ($state_entries entries saved after); Guess next answered after the audio settings were destroyed; the failed save's question destroyed was asked again, and both its answers worked"

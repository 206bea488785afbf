#!/usr/bin/env bash
# The system's requests to quit keep the session, as the window's close does. In one home, three
# runs each answer two guesses (a gallery's tile, or the line's point) and are then ended by
# SIGTERM, SIGINT and SIGHUP (with a SIGTERM right behind it) in turn: each quits with code 0 and no sanitizer report, and its saved
# search holds at least two entries more than the one before, so each start had what the signal
# before it saved. A last start, closed through its window, saves the same answers again.
# Then a start under a file-size limit smaller than the settings file: a SIGTERM's save fails, and
# the question about it shows in the window while the program stays; a second SIGTERM, with nobody
# to answer, ends it with code 1 (not by the signal) and the settings file as it was. Last, a save
# that fails at a SIGTERM because ~/.config is immutable (chattr +i), made writable again before a
# second SIGTERM: that one saves the session and ends the program with code 0.
#
# Usage: signals_save.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/answers.sh"

rm -f "$out"/*.png
start_display
start_jack
fresh_home signals
settings="$HOME/.config/Quorvane.settings"

# Sends the signals named, one right behind the other, and waits for the application to end; sets
# app_status.
end_by() {
    doing="ending the application with SIG$* (run $app_runs)"
    kill -0 "$app_pid" 2> /dev/null || fail "the application died before SIG$1"
    local signal
    for signal in "$@"; do
        kill -"$signal" "$app_pid"
    done
    wait_app_end
    note "SIG$*: exit code $app_status"
    doing=""
}

# A closed terminal's SIGHUP comes with a SIGTERM right behind it here: the second request, made
# while the first one's save is under way, neither ends the program mid-way nor saves again.
entries_before=0
for signal in TERM INT HUP; do
    step "two guesses, then SIG$signal"
    start_and_answer_two "$signal"
    if [[ $signal == HUP ]]; then
        end_by HUP TERM
    else
        end_by "$signal"
    fi
    ((app_status == 0)) || fail "SIG$signal: exit code $app_status"
    "$python" "$here/saved_state.py" check "$settings" "$out/$signal.xml"
    entries_now=$(entries)
    note "SIG$signal: $entries_now entries saved, $entries_before before"
    ((entries_now >= entries_before + 2)) || fail "SIG$signal: the saved search holds $entries_now entries, $entries_before before two answers"
    entries_before=$entries_now
done

step "the last signal's session restored"
start_app restored
close_app restored
"$python" "$here/saved_state.py" check "$settings" "$out/restored.xml"
"$python" "$here/saved_state.py" same-entries "$out/HUP.xml" "$out/restored.xml"

step "a failed save at SIGTERM, and a second SIGTERM"
cp "$settings" "$work/before-limit.settings"
config_before=$(ls -A "$HOME/.config")
app_launcher=(prlimit "--fsize=$(($(stat -c %s "$settings") / 2))")
start_app file-size-limit
app_launcher=()
# Moved, the window has a setting to save.
move_window 37 41
failed_save_asked failed-save-at-signal kill -TERM "$app_pid"
kill -0 "$app_pid" 2> /dev/null || fail "the application left without waiting for an answer"
end_by TERM
((app_status == 1)) || fail "a second SIGTERM after a failed save ended the application with code $app_status, not 1"
cmp -s "$settings" "$work/before-limit.settings" || fail "the settings file changed under the file-size limit"
[[ $(ls -A "$HOME/.config") == "$config_before" ]] || fail "left beside the settings file: $(ls -A "$HOME/.config")"

step "a failed save at SIGTERM, and a second SIGTERM once the fault is gone"
config="$HOME/.config"
# The work folder cannot be removed while the folder in it is immutable, whatever ends the test.
trap 'chattr -i "$config" 2> /dev/null || true; cleanup' EXIT
if chattr +i "$config" 2> /dev/null && chattr -i "$config"; then
    start_app fault-gone
    move_window 53 59
    chattr +i "$config"
    failed_save_asked failed-save-immutable kill -TERM "$app_pid"
    chattr -i "$config"
    end_by TERM
    ((app_status == 0)) || fail "a second SIGTERM that could save ended the application with code $app_status"
    grep -q 'name="windowX" val="53"' "$settings" || fail "the session was not saved: $(cat "$settings")"
    "$python" "$here/saved_state.py" check "$settings" "$out/fault-gone.xml"
    fault_gone="; once the fault was gone, a second SIGTERM saved and ended it with code 0"
else
    note "NOT TESTED: a second SIGTERM once the fault is gone (chattr +i needs root and a file system that has it)"
    fault_gone="; a second SIGTERM once the fault is gone was not tested here"
fi

echo "PASS: SIGTERM, SIGINT and SIGHUP each saved the session (exit code 0), which the next start had; a failed save at SIGTERM asked in the window, and a second SIGTERM ended it with code 1 and the file as it was$fault_gone"

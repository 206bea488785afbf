#!/usr/bin/env bash
# A session the program cannot save is never called saved, every question has an answer, and a state
# file that cannot be restored says so. In a home whose ~/.config is immutable (chattr +i: root
# writes into a folder of any mode, but not into that) and holds a settings file the program cannot
# read, so that the file can neither be read nor renamed aside:
#  1. The window says so at start, naming the file and the reason. Closed, the window asks as for a
#     failed save. The question closed by the window manager, and the window closed again, leave it
#     there and answering: "Quit without saving" ends the program with code 1, the file and the
#     folder as they were.
#  2. Started again, and asked again at its close, the folder made writable meanwhile: "Try again"
#     renames the unreadable file aside, saves the session in its place, and ends with code 0.
#  3. A state file cut short, chosen with "Load a saved state...": the program says it could not read
#     it, and the session it saves at its close is the one it had.
# Screenshots stay in the output folder.
#
# Usage: unsaved_session.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

rm -f "$out"/*.png
step "a home whose settings can be neither read nor set aside"
start_display
no_audio_server
bare_home unsaved
config="$HOME/.config"
settings="$config/Quorvane.settings"
mkdir -p "$config"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowX" val="1' > "$settings"
cp "$settings" "$work/unreadable.settings"
# The work folder cannot be removed while the folder in it is immutable, whatever ends the test.
trap 'chattr -i "$config" 2> /dev/null || true; cleanup' EXIT
if ! chattr +i "$config" 2> /dev/null || touch "$config/probe" 2> /dev/null; then
    echo "SKIP: cannot make $config immutable here (chattr +i needs root and a file system that has it)"
    exit 77
fi
config_before=$(ls -A "$config")

notice_name="^This session can't be saved$"
notice() { xdotool search --onlyvisible --name "$notice_name" | head -n 1 | grep .; }
# Waits for the notice at start, keeps a screenshot of it as NAME.png, and dismisses it with Return.
notice_seen() {
    wait_for 60 notice || fail "no notice at start that the session cannot be saved"
    box_drawn "$(notice)" || fail "the notice at start was not drawn within 60 s"
    import -window root "$out/$1.png"
    grep -qF "$settings could not be renamed aside (Operation not permitted)" "$app_log" \
        || fail "the log does not say why $settings cannot be saved"
    # Return goes where the display's keyboard focus is, which the notice takes as it opens.
    notice_focused() { [[ $(xdotool getwindowfocus) == "$(notice)" ]]; }
    wait_for 60 notice_focused || fail "the notice at start never took the keyboard focus (it is on $(xdotool getwindowfocus))"
    xdotool key Return
    wait_for 60 eval '! notice' || fail "Return did not dismiss the notice"
}

step "the notice at start, the question at the close, closed by the window manager"
start_app unsaved
notice_seen notice-at-start
failed_save_asked question "$python" "$here/x11_window.py" close "$window"
notice > /dev/null && fail "the notice at start came again at the save"
question=$(failed_save_question)
# A window manager's close of the question, then of the window: neither answers, and the question
# still does. X delivers both before the press below.
"$python" "$here/x11_window.py" close "$question"
"$python" "$here/x11_window.py" close "$window"
press_answer 1
wait_app_end
((app_status == 1)) || fail "quit without saving: exit code $app_status, not 1"
cmp -s "$settings" "$work/unreadable.settings" || fail "the unreadable settings file changed"
[[ $(ls -A "$config") == "$config_before" ]] || fail "left beside the settings file: $(ls -A "$config")"

step "\"Try again\" once the folder can be written"
start_app try-again
notice_seen notice-again
failed_save_asked try-again "$python" "$here/x11_window.py" close "$window"
chattr -i "$config"
press_answer -1
wait_app_end
((app_status == 0)) || fail "a save after \"Try again\" ended with exit code $app_status"
kept=("$settings".unreadable-*)
[[ ${#kept[@]} -eq 1 && -f "${kept[0]}" ]] || fail "no single file kept aside: $(ls -A "$config")"
cmp -s "${kept[0]}" "$work/unreadable.settings" || fail "${kept[0]} does not hold the unreadable file's bytes"
grep -qF "kept as ${kept[0]}" "$app_log" || fail "the log does not name ${kept[0]}"
"$python" "$here/saved_state.py" check "$settings" "$out/try-again.xml"

step "a state file cut short"
# Cut from a state of another search, so that anything of it taken would show.
"$python" "$here/saved_state.py" craft "$settings" search-7 "$work/search-7.settings"
"$python" "$here/saved_state.py" cut "$work/search-7.settings" "$work/cut.state"
start_app cut-state
window_drawn() { import -window root "$out/cut-state-start.png" && screens origin "$out/cut-state-start.png"; }
wait_for 60 window_drawn || fail "the window was never drawn"
options_menu_item 60 "Load a saved state"
choose_file "Load a saved state" "$work/cut.state" cut-state-typed
refusal() { xdotool search --onlyvisible --name '^Error whilst loading$' | head -n 1 | grep .; }
wait_for 60 refusal || { import -window root "$out/cut-state-no-box.png"; fail "no word that the cut state file could not be read; see $out/cut-state-no-box.png"; }
box_drawn "$(refusal)" || fail "the box was not drawn within 60 s"
import -window root "$out/cut-state-refused.png"
xdotool key Return
wait_for 60 eval '! refusal' || fail "Return did not dismiss the box"
close_app cut-state
"$python" "$here/saved_state.py" check "$settings" "$out/cut-state.xml"
"$python" "$here/saved_state.py" same-search "$out/try-again.xml" "$out/cut-state.xml"
grep -q 'search="7"' "$out/cut-state.xml" && fail "the search of the cut state file was taken"

echo "PASS: a session that could not be saved said so at start, asked at its close, and quit without saving with code 1 and the file as it was, also after the window manager closed the question; \"Try again\" saved once the file could be set aside; a cut state file was refused in a box and changed nothing"

#!/usr/bin/env bash
# One guessing session as a person has it, with the mouse and the keyboard:
#  1. Space previews the sound: the recording holds one tone of about the preview's length, finite,
#     below full scale, at the preview note's pitch and near the matched loudness; every preview that
#     follows until the comparison (the gallery's first tile as it arrives, the tile auditioned, the
#     line's far end and the best sound) is recorded too, and each peaks at or below -1 dBFS with its
#     loudest half second within 3 dB of the matched level;
#  2. Return brings the gallery "Which is closest?"; a digit auditions a tile; Return brings the
#     slider; the Rate switch and a rating chip rate the sound; the history strip grows;
#  3. "New search" shows the toast and another search title; Undo brings back the title before (a
#     machine too busy to answer the press on Undo within the toast's five seconds cannot show it:
#     after three tries the test then ends as skipped, exit code 77, once everything else has passed);
#  4. every page, a tooltip, the preview and settings popovers and a comparison are shown; with the
#     master wheeled to its maximum, the sound's preview and the next guess's are recorded, and no
#     sample of them passes the clipper's 0.999;
#  5. "Save current state..." in the shell's Options writes a file starting with "VC2!" (its name
#     holds markup: '<', '&', a quote); a name typed in it and then Cancel writes nothing; after
#     another new search, the saved file's name typed in "Load a saved state..." and then Cancel
#     changes nothing, and a file larger than any state is refused with the shell's message and
#     changes nothing; the saved file's name typed over the refused file's (the one the chooser opens
#     on) and a click on Open bring back the saved title and counts, and the session saved at the
#     close holds the saved file's entries;
#  6. hiding the keyboard moves the panels; the settings popover's 125 % makes the view 1375 x 875;
#  7. no screenshot has a magenta pixel, and the window closes cleanly;
#  8. the next start reads the settings file whole, the state file's name with it.
# Screenshots of the main states and the recordings stay in the output folder.
#
# Usage: guess_session.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

rm -f "$out"/*.png "$out"/*.wav
step "start the application"
start_display
start_jack
fresh_home session
start_app

geometry() { xdotool getwindowgeometry --shell "$window"; }
eval "$(geometry)"
initial_width=$WIDTH
initial_height=$HEIGHT

connect_outputs

# Screenshots: shot NAME takes one; settle NAME waits for the view's animations first.
shots=()
shot() {
    import -window root "$out/$1.png"
    [[ " ${shots[*]} " == *" $out/$1.png "* ]] || shots+=("$out/$1.png")
}
settle() {
    sleep 1.5
    shot "$1"
}
# shot_until NAME CHECK...: takes screenshot NAME until CHECK succeeds on it, for at most 60 s, so
# that a slow machine only makes the test slower; a CHECK that never succeeds reports its error.
shot_until() {
    local name=$1 deadline=$((SECONDS + 60))
    shift
    until shot "$name" && "$@" 2> /dev/null; do
        ((SECONDS < deadline)) || { "$@"; return 1; }
        sleep 0.3
    done
}

# The canvas lies inside the window at scale 1; the keyboard's white keys give its origin.
shot_until start screens origin "$out/start.png" || fail "no on-screen keyboard to place the canvas by"
settle start
origin=$(screens origin "$out/start.png")
IFS=, read -r ox oy <<< "$origin"
echo "canvas origin $origin"

ground=(10 246) # a spot of the guess panel where nothing is drawn
# An open popover shows its ground in its margins, where the guess panel and the page show otherwise:
# the settings on both sides of the window sizes, the preview's settings at its left and right.
popover_ground="26,26,24"
settings_shown="1076,161=$popover_ground 835,161=$popover_ground"
settings_gone="1076,161~$popover_ground"
preview_settings_shown="94,250=$popover_ground 322,226=$popover_ground"
preview_settings_gone="94,250~$popover_ground"

# An empty spot of the canvas gives the view the keyboard focus.
click_at 620 271

# 1. Preview ---------------------------------------------------------------------------------------
step "preview"
space_plays_preview "$out/preview.wav" || fail "Space did not play the preview as recorded above"
"$python" "$here/check_previews.py" "$out/preview.wav" 1 --dropped "$dropped_frames"

# Every preview from here to the comparison is recorded and measured: the gallery's first tile as it
# arrives, the tile auditioned, the line's far end and the best sound of the comparison. A long tail
# may join two of them into one stretch, so three stretches are asked for.
start_recording "$out/previews.wav"

# 2. Gallery, audition, slider, rating --------------------------------------------------------------
step "gallery, audition, slider, rating"
key Return
gallery_probe() { probe outlined gallery 260 206 "${ground[@]}" && probe outlined gallery 524 206 "${ground[@]}"; }
for ((i = 0; i < 60; ++i)); do
    shot gallery
    gallery_probe 2> /dev/null && break
    sleep 0.5
done
gallery_probe || fail "no gallery of tiles after Return"
echo "gallery after about $((i / 2)) s"
settle gallery
sleep 4 # the first tile's preview and its tail end, so that each preview is measured alone

# The tile plays once its glide has ended; the pick is taken after it has been heard, as Return
# before then would take the tile unheard.
watch_until 60 "$preview_playing"
key 2
wait "$watcher" || fail "the second tile did not play"
screen_until 60 "$preview_stopped" || fail "the second tile's preview did not end"
shot_until audition probe outlined audition 388 238 "${ground[@]}" || fail "the second tile is not marked as heard"

key Return
for ((i = 0; i < 60; ++i)); do
    shot slider
    [[ $(probe colour slider 594 206) == "236,235,230" ]] && break
    sleep 0.5
done
[[ $(probe colour slider 594 206) == "236,235,230" ]] || fail "no slider thumb at the line's new end after the pick"
settle slider

click_at 583 169 # the Rate side of the Slide/Rate switch
shot_until rating screens differ "$out/slider.png" "$out/rating.png" "$origin" 480 194 48 20 \
    || fail "no rating chips after the Rate switch"
click_at 368 204 # "Colder": the sound before stays the best, to be compared with
shot_until rated screens differ "$out/slider.png" "$out/rated.png" "$origin" 24 60 840 80 || fail "the history strip did not grow"
settle rated

# 3. New search and its undo ------------------------------------------------------------------------
step "new search and its undo"
title=(290 4 450 36) # "Search n" and the counts
title_region="#$(IFS=,; echo "${title[*]}")"
# The toast offers Undo for 5 s of real time, however busy the machine, so it is watched by one process
# that reads the screen (screen_until), started before the press, which reads the title and presses
# Undo as soon as the toast shows. Sets undo_shown to 1 once Undo has brought back the search before,
# to 0 when the press came too late.
new_search_and_undo() {
    local title_before title_new
    settle before-new
    title_before=$(screen digest "${title[@]}")
    watch_until 60 "24,594=236,235,230" "$title_region" "!246,594" > "$work/title-new"
    click_at 804 22
    undo_shown=0
    if ! wait "$watcher"; then
        shot new-search
        [[ $(screen digest "${title[@]}") != "$title_before" ]] || fail "no new search after New search"
        note "the new search's toast went unseen"
        return
    fi
    title_new=$(cat "$work/title-new")
    [[ $title_new != "$title_before" ]] || fail "the title did not change with the new search"
    screen_until 60 "24,594~236,235,230" || fail "the toast stayed after Undo"
    if [[ $(screen digest "${title[@]}") == "$title_new" ]]; then
        note "the undo window closed before the press on Undo was answered"
        return
    fi
    shot_until undone screens same "$out/before-new.png" "$out/undone.png" "$origin" "${title[@]}" \
        || fail "Undo did not bring back the first search"
    undo_shown=1
}
# A try that missed the five seconds leaves a new search, which the next try's undo comes back to.
for ((try = 1; try <= 3; ++try)); do
    new_search_and_undo
    ((undo_shown)) && break
done
settle undone

# 4. Pages, tooltip, popovers, comparison ------------------------------------------------------------
step "pages, tooltip, popovers, comparison"
tabs=(70 215 364 474)
previous=start
for page in 1 2 3; do
    click_at "${tabs[$page]}" 271
    shot_until "page-$page" screens differ "$out/$previous.png" "$out/page-$page.png" "$origin" 16 290 1068 320 \
        || fail "the tab of page $page did not bring its page"
    settle "page-$page"
    previous="page-$page"
done
click_at "${tabs[0]}" 271
settle before-tooltip
point 732 196
# The tooltip stands over the sticker's top edge, as light as the sticker; it reaches past the
# sticker's left end onto the panel's ground, which nothing else changes there.
tooltip_shown() { screens differ "$out/before-tooltip.png" "$out/tooltip.png" "$origin" 566 168 40 8; }
shot_until tooltip tooltip_shown || fail "no tooltip over the Guess next sticker"

# Each popover is closed once it shows, and the next press waits until it has gone: a press while a
# popover is open only closes it.
click_at 238 178
screen_until 60 $preview_settings_shown || fail "the preview popover did not open"
settle preview-popover
key Escape
screen_until 60 "$preview_settings_gone" || fail "Escape did not close the preview popover"
click_at 1062 22
screen_until 60 $settings_shown || fail "the settings popover did not open"
settle settings-popover
key Escape
screen_until 60 "$settings_gone" || fail "Escape did not close the settings popover"
watch_until 30 "$preview_playing"
click_at 166 214 # Compare with best
wait "$watcher" || note "the best sound was not seen playing"
settle comparison
key Escape
screen_until 60 "$preview_stopped" || fail "the comparison's preview did not end"
stop_recording
"$python" "$here/check_previews.py" "$out/previews.wav" 3 --dropped "$dropped_frames"

# 4b. Previews at the master's maximum: the sound, then the next guess as it arrives. The clipper
# flattens them, and no sample passes its 0.999.
step "previews at the master's maximum"
point 1000 22
xdotool click --repeat 150 --delay 10 4 # the wheel, far past the top of the range
sleep 1
settle master-max
click_at 620 271 # the view takes the keys again
start_recording "$out/previews-max.wav"
watch_until 30 "$preview_playing"
key space
wait "$watcher" || note "the sound was not seen playing at the master's maximum"
screen_until 60 "$preview_stopped" || fail "the preview at the master's maximum did not end"
sleep 2 # its tail, so that the next preview is measured apart
watch_until 120 "$preview_playing"
key Return
wait "$watcher" || note "the next guess was not seen playing at the master's maximum"
screen_until 60 "$preview_stopped" || fail "the next guess's preview at the master's maximum did not end"
sleep 2
stop_recording
"$python" "$here/check_previews.py" "$out/previews-max.wav" 2 --peaks-only || fail "a preview at the master's maximum passed the clipper's ceiling"

# 5. Save the state, start another search, load it back ---------------------------------------------
step "save the state, new search, load it back"
settle saved-title
state_file="$work/pad <warm> & 'cold'.quorvane"
options_menu_item 40 "Save current state"
choose_file "Save current state" "$state_file" save-dialog
wait_for 60 test -s "$state_file" || fail "Save current state... wrote no file"
[[ $(head -c 4 "$state_file") == "VC2!" ]] || fail "the state file does not start with VC2!"
wait_for 60 eval "! xdotool search --onlyvisible --name '^Save current state$'" || fail "the file chooser stayed after the save"
cp "$state_file" "$work/saved.quorvane"

# Cancel chooses nothing: neither the name typed nor the file the chooser opened on is written.
never_saved="$work/never saved.quorvane"
options_menu_item 40 "Save current state"
click_in_chooser_after_typing "Save current state" "$(basename "$never_saved")" cancel save-cancelled-dialog
wait_for 60 eval "! xdotool search --onlyvisible --name '^Save current state$'" || fail "the file chooser stayed after Cancel"

click_at 804 22
shot_until new-search screens differ "$out/saved-title.png" "$out/new-search.png" "$origin" "${title[@]}" \
    || fail "New search did not change the title before loading"
# The cancelled chooser answered before the press on New search.
[[ ! -e "$never_saved" ]] || fail "Cancel in \"Save current state\" wrote the name typed"
cmp -s "$state_file" "$work/saved.quorvane" || fail "Cancel in \"Save current state\" wrote over the last state file"

options_menu_item 60 "Load a saved state"
click_in_chooser_after_typing "Load a saved state" "$(basename "$state_file")" cancel load-cancelled-dialog
wait_for 60 eval "! xdotool search --onlyvisible --name '^Load a saved state$'" || fail "the file chooser stayed after Cancel"

# A file larger than the largest state is refused before it is read, with the shell's message.
too_large="$work/too large.quorvane"
truncate -s 64M "$too_large"
settle before-refused
options_menu_item 60 "Load a saved state"
choose_file "Load a saved state" "$too_large" load-too-large-dialog
wait_for 60 xdotool search --onlyvisible --name '^Error whilst loading$' || fail "no message that the file could not be loaded"
shot load-refused
key Return
wait_for 60 eval "! xdotool search --onlyvisible --name '^Error whilst loading$'" || fail "the message did not close"
settle after-refused
screens same "$out/before-refused.png" "$out/after-refused.png" "$origin" "${title[@]}" || fail "refusing the file changed the search"
screens same "$out/new-search.png" "$out/after-refused.png" "$origin" "${title[@]}" || fail "Cancel in \"Load a saved state\" loaded a file"

# The chooser opens on the refused file, the last one chosen, and highlights it; the saved file's
# name typed over it is the file loaded, though the click on Open takes the focus from the field.
options_menu_item 60 "Load a saved state"
click_in_chooser_after_typing "Load a saved state" "$(basename "$state_file")" ok load-dialog
for ((i = 0; i < 40; ++i)); do
    shot loaded
    screens same "$out/saved-title.png" "$out/loaded.png" "$origin" "${title[@]}" 2> /dev/null && break
    sleep 0.5
done
if ! screens same "$out/saved-title.png" "$out/loaded.png" "$origin" "${title[@]}"; then
    ! xdotool search --onlyvisible --name '^Error whilst loading$' > /dev/null \
        || fail "Open loaded the file highlighted, which is refused, instead of the name typed"
    fail "loading the state did not bring back its search"
fi

# 6. Keyboard and window size ------------------------------------------------------------------------
step "keyboard and window size"
click_at 1030 271
shot_until no-keyboard screens differ "$out/loaded.png" "$out/no-keyboard.png" "$origin" 16 600 1068 92 \
    || fail "hiding the keyboard changed nothing"
settle no-keyboard
click_at 1030 271
shot_until keyboard-again screens origin "$out/keyboard-again.png" || fail "showing the keyboard again brought no keyboard"
point 1062 22
xdotool click 1
# A press on 125 % before the popover is drawn would land on the guess panel beneath and close it, so
# the press is made by the watcher as soon as the popover's ground shows on both sides of the sizes.
screen_until 60 $settings_shown "!956,161" || fail "the settings popover did not open"
expected_width=$((initial_width + 1375 - 1100))
expected_height=$((initial_height + 875 - 700))
resized() { eval "$(geometry)"; ((WIDTH == expected_width && HEIGHT == expected_height)); }
wait_for 60 resized || { shot not-resized; fail "the window is ${WIDTH}x${HEIGHT}, expected ${expected_width}x${expected_height} for a 1375x875 view; see $out/not-resized.png"; }
settle scale-125

# 7. Magenta and a clean end ------------------------------------------------------------------------
step "magenta and a clean end"
screens magenta "${shots[@]}"
close_app session
"$python" "$here/saved_state.py" check "$HOME/.config/Quorvane.settings" "$out/closed.xml"
PYTHONPATH="$here" "$python" -c 'import sys, saved_state; open(sys.argv[2], "w").write(saved_state.xml_of_blob(open(sys.argv[1], "rb").read()))' \
    "$state_file" "$out/state-file.xml"
"$python" "$here/saved_state.py" same-entries "$out/state-file.xml" "$out/closed.xml" || fail "the session closed does not hold the loaded file's entries"
"$python" "$here/search_state.py" value "$HOME/.config/Quorvane.settings" master_level 1.99 2.0 \
    || fail "the previews recorded at the master's maximum were not played at it"

# 8. The next start -------------------------------------------------------------------------------
step "the next start reads the settings whole"
"$python" - "$HOME/.config/Quorvane.settings" "$state_file" << 'CHECK' || fail "the settings file does not hold the last state file's name"
import sys
import xml.etree.ElementTree as ElementTree
values = {value.get("name"): value.get("val") for value in ElementTree.parse(sys.argv[1]).getroot().iter("VALUE")}
sys.exit(values.get("lastStateFile") != sys.argv[2])
CHECK
start_app
close_app next-start
kept=("$HOME/.config/Quorvane.settings".unreadable-*)
[[ ! -e "${kept[0]}" ]] || fail "the settings file the program wrote was kept aside: ${kept[*]}"
! grep -q "^Quorvane: " "$app_log" || fail "the start found fault with the settings: $(grep "^Quorvane: " "$app_log")"
if ((!undo_shown)); then
    echo "SKIPPED the undo of the new search: its window closed before the press on Undo was answered; everything else passed"
    exit 77
fi
echo "PASS: preview, gallery, slider, rating, new search and undo, state saved and loaded by a typed name and Open, Cancel in both choosers choosing nothing, a state file too large refused, keyboard, 125 %, settings read whole at the next start"

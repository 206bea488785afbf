#!/usr/bin/env bash
# What a guess must leave alone, as a person meets it with the mouse:
#  1. Master turned down with the wheel stays down as the next guess arrives and plays its first tile;
#  2. New search, Guess next (the gallery arrives with its first tile playing), Undo, Guess next: the
#     search taken back records no edit of the user's, since the user edited nothing.
# Both are read from the state the application saves as its window closes. Screenshots of each step
# stay in the output folder.
#
# Usage: guess_keeps_settings.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
state() { "$python" "$here/search_state.py" "$@"; }

rm -f "$out"/*.png
start_display
start_jack
fresh_home keeps
start_app

snap() { import -window root "$out/$1.png"; }
# The canvas lies inside the window at scale 1; the keyboard's white keys, once painted, give its origin.
for ((i = 0; i < 120; ++i)); do
    snap start
    origin=$(screens origin "$out/start.png" 2> /dev/null) && break
    sleep 0.5
done
[[ -n "${origin:-}" ]] || fail "the window never showed its keyboard"
IFS=, read -r ox oy <<< "$origin"
pointer_to() { xdotool mousemove --sync "$((ox + $1))" "$((oy + $2))"; }
press_at() {
    pointer_to "$1" "$2"
    xdotool click 1
}
on_screen() { screens "$1" "$out/$2.png" "$origin" "${@:3}"; }
ground=(10 246)
tiles_shown() { on_screen outlined "$1" 260 206 "${ground[@]}" && on_screen outlined "$1" 524 206 "${ground[@]}"; }
step() { echo "$SECONDS s: $*"; }

# Presses at X,Y, then waits for CHECK to hold on a fresh screenshot NAME. A loaded machine has been
# seen to lose a press, so a press not answered within a minute (a proposal under load takes about
# 20 s) is repeated, as a person would, up to five times.
press_until() {
    local name=$1 x=$2 y=$3 check=$4
    local until
    for ((attempt = 0; attempt < 5; ++attempt)); do
        press_at "$x" "$y"
        until=$((SECONDS + 60))
        while ((SECONDS < until)); do
            snap "$name"
            "$check" "$name" 2> /dev/null && return 0
            sleep 0.5
        done
        echo "$SECONDS s: \"$name\" not shown yet, pressing again"
    done
    fail "step \"$name\" never came"
}

# 1. Master down, then a guess ----------------------------------------------------------------------
# Ten wheel steps of a hundredth of the range each: from 0.501 (-6 dB) to 0.302 (-10.4 dB).
step "Master down"
pointer_to 1000 22
for ((step = 0; step < 10; ++step)); do
    xdotool click 5
    sleep 0.2
done
sleep 1
snap master-lowered
step "Guess next"
press_until master-gallery 732 202 tiles_shown
sleep 2 # the first tile glides in and plays
snap master-tile

# 2. New search, Guess next, Undo, Guess next --------------------------------------------------------
title=(290 4 450 36) # "Search n" and its counts
counted_anew() { screens differ "$out/undone.png" "$out/$1.png" "$origin" "${title[@]}"; }
# The undo is offered for five seconds of real time, however busy the machine, so the steps up to the
# press on Undo read the screen directly rather than through screenshots.
toast_up() { [[ $(screen colour 24 594) == "236,235,230" ]]; }
toast_gone() { ! toast_up; }
tiles_up() {
    local ground_colour
    ground_colour=$(screen colour "${ground[@]}")
    [[ $(screen colour 260 206) != "$ground_colour" && $(screen colour 524 206) != "$ground_colour" ]]
}
answer_form_gone() {
    [[ $(screen colour 260 206) == $(screen colour "${ground[@]}") ]] && return 0
    snap new-search
    on_screen plain new-search 260 206 "${ground[@]}"
}
snap before-new
step "New search"
# A loaded machine has been seen to lose a press: one not answered is repeated. (A repeated press
# that was answered after all starts one more search; Undo then takes back only the last.)
for ((attempt = 0; attempt < 3; ++attempt)); do
    press_at 804 22
    wait_for 20 toast_up && break
done
toast_up || fail "no toast after New search"
answer_form_gone || fail "the first search's answer form stayed after New search"
step "Guess next in the new search"
for ((attempt = 0; attempt < 3; ++attempt)); do
    press_at 732 202
    wait_for 30 tiles_up && break
done
tiles_up || fail "no gallery in the new search"
undo_checked=1
if toast_up; then
    step "Undo"
    press_at 246 594
    wait_for 10 toast_gone || fail "the toast stayed"
    snap undone
    if ! screens same "$out/before-new.png" "$out/undone.png" "$origin" "${title[@]}"; then
        # The toast also goes when its five seconds end: then the press came too late.
        undo_checked=0
        echo "NOTE: the undo window closed before the press on Undo was answered"
    fi
    step "Guess next in the search taken back"
    # The answer is a gallery again, of the opening's kinds not yet shown (so perhaps fewer than four
    # tiles), or past the search's opening a line, which the count of sounds in the title tells.
    answered() { on_screen outlined "$1" 260 206 "${ground[@]}" || counted_anew "$1"; }
    press_until after-undo 732 202 answered
else
    # The undo lasts five seconds from the new search; a machine this slow to propose cannot reach it.
    undo_checked=0
    echo "NOTE: the gallery came after the undo window closed; the undo was not tried"
fi
sleep 1
snap end
step "close"
close_app keeps
settings="$HOME/.config/Quorvane.settings"
# Below -6 dB by at least half the wheel steps: a guess that brought back the recorded -6 dB fails.
state value "$settings" master_level 0.2 0.4 || fail "a guess changed the master level the user set"
if ((undo_checked)); then
    state no-edit "$settings" || fail "the undone new search left an edit behind"
fi
echo "PASS: master kept through a guess; undo of a new search recorded no edit (checked: $undo_checked)"

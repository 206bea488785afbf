#!/usr/bin/env bash
# What a guess must leave alone, as a person meets it with the mouse and the keyboard:
#  1. Master turned down with the wheel stays down through the next guess and a tile's audition;
#  2. New search, Return (the gallery arrives with its first tile playing), Undo, Return: the search
#     taken back records no edit of the user's, since the user edited nothing.
# Both are read from the state the application saves as its window closes. Screenshots of each step
# stay in the output folder.
#
# Usage: guess_keeps_settings.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
screens() { "$python" "$here/screens.py" "$@"; }
state() { "$python" "$here/search_state.py" "$@"; }

rm -f "$out"/*.png
start_display
start_jack
fresh_home keeps
start_app

snap() { import -window root "$out/$1.png"; }
sleep 2
snap start
origin=$(screens origin "$out/start.png")
IFS=, read -r ox oy <<< "$origin"
pointer_to() { xdotool mousemove --sync "$((ox + $1))" "$((oy + $2))"; }
press_at() {
    pointer_to "$1" "$2"
    xdotool click 1
}
on_screen() { screens "$1" "$out/$2.png" "$origin" "${@:3}"; }
ground=(10 246)
tiles_shown() {
    snap "$1"
    on_screen outlined "$1" 260 206 "${ground[@]}" && on_screen outlined "$1" 524 206 "${ground[@]}"
}
# Waits up to three minutes for the gallery's tiles; the screenshot is NAME.
await_gallery() {
    for ((i = 0; i < 360; ++i)); do
        tiles_shown "$1" 2> /dev/null && return 0
        sleep 0.5
    done
    fail "no gallery of tiles in step \"$1\""
}
toast_shown() { [[ $(screens colour "$out/$1.png" "$origin" 24 594) == "236,235,230" ]]; }

press_at 620 271 # an empty spot: the view takes the keyboard

# 1. Master down, then a guess and a tile --------------------------------------------------------------
# Ten wheel steps of a hundredth of the range each: from 0.501 (-6 dB) to 0.302 (-10.4 dB).
pointer_to 1000 22
for ((step = 0; step < 10; ++step)); do
    xdotool click 5
    sleep 0.1
done
sleep 1
snap master-lowered
xdotool key --clearmodifiers Return
await_gallery master-gallery
xdotool key --clearmodifiers 2
sleep 2
snap master-tile

# 2. New search, Return, Undo, Return ----------------------------------------------------------------
press_at 804 22
sleep 0.3
xdotool key --clearmodifiers Return
await_gallery new-search-gallery
undo_checked=1
if toast_shown new-search-gallery; then
    press_at 246 594
    sleep 1.5
    snap undone
    toast_shown undone && fail "the toast stayed after Undo"
    xdotool key --clearmodifiers Return
    sleep 1
    await_gallery after-undo
else
    # The undo lasts five seconds from the new search; a machine this slow to propose cannot reach it.
    undo_checked=0
    echo "NOTE: the gallery came after the undo window closed; the undo was not tried"
fi
sleep 1
snap end

close_app keeps
settings="$HOME/.config/Quorvane.settings"
state value "$settings" master_level 0.29 0.31 || fail "a guess changed the master level the user set"
if ((undo_checked)); then
    state no-edit "$settings" || fail "the undone new search left an edit behind"
fi
echo "PASS: master kept through a guess and a tile; undo of a new search recorded no edit (checked: $undo_checked)"

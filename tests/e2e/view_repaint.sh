#!/usr/bin/env bash
# The view repaints only what a frame changes; what it shows must be what a whole repaint draws. After
# each sequence of input below, once the view is still, the screen is taken; then every window is
# covered but for the pixel under the pointer and uncovered again (x11_window.py cover), so that the
# view paints itself whole with nothing changed (the pointer and the focus stay where they were), and
# the screen is taken again. The two must match within the rounding a clip allows, at window scale
# 100 % and 125 %, after:
#  1. the pointer hovers a page tab;
#  2. Tab moves the focus ring;
#  3. a preview played with Space stops (the master meter falls back to rest on its own);
#  4. a gallery's tile is auditioned with a click, and its preview stops;
#  5. a page tab is clicked;
# and, at 75 % and 125 %, after each of three walks of 12 to 15 Shift+Tab presses over the
# Oscillators page (at these scales most baselines lie on a half pixel, so a repaint on the focus
# ring's path that starts from another corner than a whole repaint's draws the captions it crosses a
# pixel off).
# Every comparison is made, and the pixels it found differing are printed; the test then fails naming
# each that differed. The screenshots stay in the output folder: repaint-SCALE-NAME-partial.png,
# -whole.png, and -diff.png with every pixel that differs in magenta.
#
# Usage: view_repaint.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

rm -f "$out"/*.png
step "start the application"
start_display 1920x1200 # room for the window at 125 %
start_jack
fresh_home repaint
start_app

# The canvas lies inside the window at scale 1; the keyboard's white keys give its origin, which the
# window keeps as it grows.
shows_keyboard() { import -window root "$out/start.png" && screens origin "$out/start.png"; }
wait_for 120 shows_keyboard || fail "no on-screen keyboard to place the canvas by"
origin=$(screens origin "$out/start.png")
IFS=, read -r ox oy <<< "$origin"
percent=100
scale=1
at() { echo "$((ox + ($1 * percent + 50) / 100)) $((oy + ($2 * percent + 50) / 100))"; }
point() { xdotool mousemove --sync $(at "$1" "$2"); }
click_at() { xdotool mousemove --sync $(at "$1" "$2") click 1; }
shot() { import -window root "$out/$1.png"; }

# Waits until the view is still: the canvas unchanged over three screenshots a second apart, for at
# most a minute; the last of them is NAME.
settle() {
    local name=$1 unchanged=0 deadline=$((SECONDS + 60))
    shot "$name"
    while ((unchanged < 2)); do
        ((SECONDS < deadline)) || fail "the view did not come to rest within a minute: see $out/$name.png"
        sleep 1
        shot "$name-next"
        if screens still "$out/$name.png" "$out/$name-next.png" "$origin" "$scale" 2> /dev/null; then
            unchanged=$((unchanged + 1))
        else
            unchanged=0
        fi
        mv "$out/$name-next.png" "$out/$name.png"
    done
}

# Takes the still view, has it painted whole, takes it again and compares; a difference is noted and
# the test goes on.
differences=()
compare() {
    local name="repaint-$percent-$1"
    step "compare after $1 at $percent %"
    settle "$name-partial"
    "$python" "$here/x11_window.py" cover
    painted_again() { shot "$name-whole" && screens uncovered "$out/$name-whole.png" "$origin" "$scale"; }
    wait_for 60 painted_again || fail "the view did not paint itself again after it was uncovered"
    if screens repainted "$out/$name-partial.png" "$out/$name-whole.png" "$origin" "$scale" "$out/$name-diff.png"; then
        note "$1 at $percent %: no pixel differs"
    else
        differences+=("$1 at $percent %")
    fi
}

# Opens the settings popover, picks the window size entry of that percentage and closes the popover.
size_entries=(75 100 125 150 200)
set_scale() {
    local wanted=$1 entry=0 entry_x expected_width
    while ((size_entries[entry] != wanted)); do entry=$((entry + 1)); done
    entry_x=$(((84200 + 4560 * entry + 2280) / 100)) # the middle of the entry: five of 45.6 from 842
    eval "$(xdotool getwindowgeometry --shell "$window")"
    expected_width=$((WIDTH + (1100 * wanted + 50) / 100 - (1100 * percent + 50) / 100))
    entry_colour() { "$python" "$here/x11_window.py" colour $(at "$entry_x" 161); }
    local unchosen
    unchosen=$(entry_colour)
    click_at 1062 22 # the settings popover
    popover_open() { [[ $(entry_colour) != "$unchosen" ]]; }
    wait_for 60 popover_open || fail "the settings popover did not open"
    click_at "$entry_x" 161
    resized() { eval "$(xdotool getwindowgeometry --shell "$window")"; ((WIDTH == expected_width)); }
    wait_for 60 resized || fail "the window is $WIDTH wide, expected $expected_width for $wanted %"
    percent=$wanted
    scale=$("$python" -c "print($wanted / 100)")
    xdotool key Escape
}

# Three walks of the focus ring backwards over the Oscillators page, each on from where the last
# stopped, at a person's pace: 12, 14 and 15 presses of Shift+Tab from no focus (a click on an empty
# spot of the tab row drops it) take the ring over Sub + noise, Osc C and into Osc B, whose controls
# (both are switched off) are faded, each in a transparency layer of its own.
tab_walks() {
    step "Tab walks at $percent %"
    click_at 61 271  # the Oscillators tab
    click_at 620 271 # an empty spot
    local presses
    for presses in 12 14 15; do
        xdotool key --delay 120 $(printf 'shift+Tab %.0s' $(seq "$presses"))
        compare "tab-walk-$presses"
    done
}

tiles_up="260,206~@10,246 524,206~@10,246"
toast_up="24,594=236,235,230"
toast_gone="24,594~236,235,230"

# The five sequences, at the scale set; the page switch goes to the page whose tab is at $1.
compare_all() {
    step "hover at $percent %"
    click_at 620 271 # an empty spot: the view takes the keyboard focus
    point 215 271    # the second page tab
    compare hover

    xdotool key Tab
    compare Tab

    step "preview at $percent %"
    click_at 620 271 # the keyboard focus back on the view, for Space to play
    watch_until 30 "$preview_playing"
    xdotool key space
    wait "$watcher" || note "the play button was not seen playing"
    screen_until 60 "$preview_stopped" || fail "the preview did not stop"
    compare preview

    step "gallery audition at $percent %"
    watch_until 150 "$preview_playing" # the first tile, as it arrives
    click_at 732 202 # Guess next
    screen_until 120 $tiles_up || fail "no gallery after Guess next"
    wait "$watcher" || note "the first tile was not seen playing"
    screen_until 60 "$preview_stopped" || fail "the first tile's preview did not stop"
    watch_until 30 "$preview_playing"
    click_at 388 206 # the second tile
    wait "$watcher" || note "the second tile was not seen playing"
    screen_until 60 "$preview_stopped" || fail "the second tile's preview did not stop"
    compare audition

    step "page switch at $percent %"
    click_at "$1" 271
    compare page
}

compare_all 364 # the third page

step "75 %"
set_scale 75
tab_walks

step "125 %"
set_scale 125
tab_walks
# A new search, for a gallery at this scale too.
watch_until 60 "$toast_up"
click_at 804 22
wait "$watcher" || note "the toast of the new search was not seen"
screen_until 60 "$toast_gone" || fail "the toast of the new search did not go"
compare_all 474 # the fourth page

step "magenta and a clean end"
screens magenta "$out"/repaint-*-partial.png "$out"/repaint-*-whole.png
close_app repaint
step "partial repaints against whole ones"
((${#differences[@]} == 0)) || fail "partial repaints differ from whole ones after: $(printf '%s; ' "${differences[@]}")"
echo "PASS: partial repaints match whole ones at 100 % and 125 % after hover, Tab, a preview, an audition and a page switch, and at 75 % and 125 % after Tab walks"

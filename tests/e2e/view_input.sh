#!/usr/bin/env bash
# The keyboard and the pointer as a person first meets them:
#  1. right after the window opens, without a click, Space plays the preview: the recording holds
#     the preview's tone (the view took the keyboard focus with its window);
#  2. after another window had the focus, activating Quorvane's window again lets Space play again;
#  3. "New search" shows its toast over Osc A's last row of knobs: the wheel and a drag over the
#     toast's text leave the Detune knob beneath as it was, once the toast has gone. The toast
#     lives five seconds; a machine too slow to show it and handle the pointer within them skips
#     this step (the view's own tests cover it) and the test ends as skipped (exit code 77);
#  4. with the settings popover (•••) open, Tab and Shift+Tab draw the focus ring only on the popover's
#     own controls, round and round, nothing beside or beneath it changes, and Return presses the
#     popover's control the ring is on: once it has closed, the view is as it was before it opened
#     (the hint pills beneath it included);
#  5. at the first sound of a search ("Nothing to compare yet") the key 5 changes nothing on screen,
#     and the search saved on quit holds no rating: there is no sound before it to compare it with.
# Screenshots and recordings stay in the output folder.
#
# Usage: view_input.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
command -v xev > /dev/null || fail "xev is missing; scripts/setup installs it (x11-utils)"

rm -f "$out"/*.png "$out"/*.wav
step "start the application"
start_display
start_jack
fresh_home input
start_app

connect_outputs

# 1. Space right after the window opened -----------------------------------------------------------
step "Space right after the window opened"
# Keys reach the window once the display gives it the focus, and the view once it is drawn (its
# start-up work over: under load the first frame comes many seconds after the window).
focused() { [[ $(xdotool getwindowfocus) == "$window" ]]; }
wait_for 60 focused || fail "the window never got the focus of the display"
drawn() { import -window root "$out/input-opened.png" && screens origin "$out/input-opened.png"; }
wait_for 120 drawn || fail "the view was never drawn"
origin=$(screens origin "$out/input-opened.png")
IFS=, read -r ox oy <<< "$origin"
# With JACK's device open the window shows no notice of a missing device (no_device.sh shows it).
screen_until 60 "1060,653~12,12,11" || fail "a notice of a missing audio device while JACK's is open"
# The view answers the pointer once its start-up work is over: hovering a page tab (no click)
# lights it up.
point 215 271
answers() {
    import -window root "$out/input-hover.png" \
        && screens differ "$out/input-opened.png" "$out/input-hover.png" "$origin" 180 262 30 4
}
wait_for 120 answers || fail "the view never answered the pointer"
point 10 246
# The view has the keyboard focus without a click: Tab moves its focus ring, drawn only while the
# view has the focus. (The first key xdotool sends on a fresh display may not reach the
# application: Tab is pressed until the ring moves.)
cp "$out/input-hover.png" "$out/input-ring.png"
ring_moves() {
    xdotool key Tab
    sleep 0.5
    import -window root "$out/input-ring-next.png"
    screens differ "$out/input-ring.png" "$out/input-ring-next.png" "$origin" 0 0 860 252 \
        && mv "$out/input-ring-next.png" "$out/input-ring.png"
}
wait_for 60 ring_moves || fail "Tab drew no focus ring: the view does not have the keyboard focus"
space_plays_preview "$out/opened.wav" || fail "Space right after the window opened did not play the preview as recorded above"

# 2. Space after the window was left and activated again ---------------------------------------------
step "Space after the window was activated again"
xev > /dev/null 2>&1 &
pids+=($!)
wait_for 20 xdotool search --onlyvisible --name '^Event Tester$' || fail "no second window to take the focus"
elsewhere=$(xdotool search --onlyvisible --name '^Event Tester$' | head -n 1)
xdotool windowfocus --sync "$elsewhere"
sleep 0.5
xdotool windowfocus --sync "$window"
wait_for 60 ring_moves || fail "Tab moved no focus ring after the window was activated again"
space_plays_preview "$out/activated.wav" || fail "Space after the window was activated again did not play the preview as recorded above"

# 3. The toast is inert ----------------------------------------------------------------------------
step "the toast is inert"
toast_colour="236,235,230"
detune=(74 560 50 52) # Osc A's Detune knob and its caption, under the toast's text

# The wheel and a drag over the toast's text, while the toast is shown. Hovering a page tab
# afterwards marks the point where the view has handled them: the tab seen hovered while the toast is
# still up proves they met the toast. Should the toast have gone first (a slow machine), the attempt
# is made again.
toast_up="24,594=$toast_colour"
toast_gone="24,594~$toast_colour"
tab_hovered="195,264~12,12,11" # the second page tab off the page's ground
met_toast=0
for attempt in 1 2 3; do
    point 10 246 # a spot of the guess panel where nothing is drawn
    sleep 1
    import -window root "$out/input-before.png"
    watch_until 30 "$toast_up"
    point 804 22
    xdotool click 1
    if ! wait "$watcher"; then
        note "attempt $attempt: no toast seen within 30 s of New search; again"
        continue
    fi

    watch_until 10 "$tab_hovered" "$toast_up"
    # Five wheel steps and a drag up from the toast's text, over the Detune knob, then the second page
    # tab: one command, as quick as a hand.
    xdotool mousemove --sync "$((ox + 98))" "$((oy + 590))" click --repeat 5 --delay 20 4 \
        mousedown 1 mousemove --sync "$((ox + 98))" "$((oy + 530))" mousemove --sync "$((ox + 98))" "$((oy + 470))" \
        mouseup 1 mousemove --sync "$((ox + 215))" "$((oy + 271))"
    if wait "$watcher"; then
        import -window root "$out/input-handled.png"
        met_toast=1
        break
    fi
    note "attempt $attempt: the toast went before the view handled the pointer; again"
    screen_until 30 "$toast_gone" || true
done
point 10 246
if ((met_toast)); then
    # The toast goes with the undo it offers, after five seconds.
    screen_until 60 "$toast_gone" || fail "the toast did not go"
    sleep 1
    import -window root "$out/input-after.png"
    screens same "$out/input-before.png" "$out/input-after.png" "$origin" "${detune[@]}" \
        || fail "the wheel or a drag over the toast moved the Detune knob beneath it"
fi

# 4. Tab with the settings popover open ----------------------------------------------------------------
step "Tab keeps to the settings popover"
settings_panel=(828 40 256 320)
beside_panel=(0 0 828 700 828 0 272 40 828 360 272 340 1084 40 16 320)
popover_up="1070,350=26,26,24" # the popover's ground, beneath the hint pills' row
tab_plain="195,264=12,12,11"
# Hovering a page tab and leaving it: once the tab is seen lit and then plain again, the view has
# handled and drawn every key and press sent before.
handled() {
    point 215 271
    screen_until 30 "$tab_hovered" > /dev/null || fail "the view stopped answering the pointer"
    point 10 246
    screen_until 30 "$tab_plain" > /dev/null || fail "the view stopped answering the pointer"
}
# A key with the popover open: the ring must move within the popover, and nothing beside it change.
tab_within() {
    xdotool key "$2"
    handled
    import -window root "$out/input-tab-next.png"
    screens differ "$1" "$out/input-tab-next.png" "$origin" "${settings_panel[@]}" \
        || fail "$2 drew no ring within the open popover"
    screens same "$out/input-popover.png" "$out/input-tab-next.png" "$origin" "${beside_panel[@]}" \
        || fail "$2 with the popover open changed the view beside it (ring: $out/input-tab-next.png)"
}
screen_until 60 "$toast_gone" > /dev/null || fail "the toast did not go"
xdotool key Escape # the focus the Tabs above left, whose ring would show beside the popover
handled
import -window root "$out/input-unfocused.png"
point 1062 22
xdotool click 1
screen_until 30 "$popover_up" > /dev/null || fail "the settings popover did not open"
handled
import -window root "$out/input-popover.png"

tab_within "$out/input-popover.png" Tab
mv "$out/input-tab-next.png" "$out/input-tab-first.png"
previous="$out/input-tab-first.png"
tabs=1
while :; do
    tab_within "$previous" Tab
    tabs=$((tabs + 1))
    # The ring's partial repaints round antialiased edges a little differently from the whole one.
    screens alike "$out/input-tab-first.png" "$out/input-tab-next.png" "$origin" "${settings_panel[@]}" 2> /dev/null && break
    ((tabs < 40)) || fail "40 Tabs never came round to the popover's first control"
    mv "$out/input-tab-next.png" "$out/input-tab-last.png"
    previous="$out/input-tab-last.png"
done
note "Tab came round the popover's controls in $((tabs - 1)) presses"
mv "$out/input-tab-next.png" "$out/input-tab-round.png"
tab_within "$out/input-tab-round.png" shift+Tab
screens alike "$out/input-tab-last.png" "$out/input-tab-next.png" "$origin" "${settings_panel[@]}" \
    || fail "Shift+Tab from the first control did not go to the last"
mv "$out/input-tab-next.png" "$out/input-popover-ring.png"
xdotool key Return
handled
import -window root "$out/input-popover-pressed.png"
screens differ "$out/input-popover-ring.png" "$out/input-popover-pressed.png" "$origin" "${settings_panel[@]}" \
    || fail "Return pressed nothing the popover shows"
xdotool key Escape
screen_until 30 "${popover_up/=/\~}" > /dev/null || fail "Escape did not close the popover"
handled
import -window root "$out/input-closed.png"
screens repainted "$out/input-unfocused.png" "$out/input-closed.png" "$origin" 1 "$out/popover-closed-diff.png" \
    || fail "Tab and Return with the settings popover open changed a control beneath or beside it"

# 5. 5 at the first sound ---------------------------------------------------------------------------
step "5 at the first sound of a search"
handled
import -window root "$out/input-first-sound.png"
xdotool key 5
handled
import -window root "$out/input-first-sound-5.png"
screens alike "$out/input-first-sound.png" "$out/input-first-sound-5.png" "$origin" 0 0 1100 700 \
    || fail "5 at the first sound of a search changed the view"

step "magenta and a clean end"
screens magenta "$out"/input-*.png
close_app input
entries=$("$python" "$here/search_state.py" entries "$HOME/.config/Quorvane.settings")
rated=$("$python" "$here/search_state.py" rated "$HOME/.config/Quorvane.settings")
((entries == 1 && rated == 0)) || fail "the search saved after 5 at its first sound holds $rated ratings in $entries sounds"
if ((!met_toast)); then
    # The toast lives five seconds of the application's clock; a machine too slow to handle the
    # pointer within them cannot show anything here (the view's own tests cover it).
    echo "SKIPPED the toast step: the view never handled the pointer while the toast was up"
    exit 77
fi
echo "PASS: Space plays right after the window opens and after it is activated; the toast keeps the pointer off the knob beneath; Tab keeps to the open settings popover; 5 at the first sound rates nothing"

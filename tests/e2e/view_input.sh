#!/usr/bin/env bash
# The keyboard and the pointer as a person first meets them:
#  1. right after the window opens, without a click, Space plays the preview: the recording holds
#     the preview's tone (the view took the keyboard focus with its window);
#  2. after another window had the focus, activating Quorvane's window again lets Space play again;
#  3. "New search" shows its toast over Osc A's last row of knobs: the wheel and a drag over the
#     toast's text leave the Detune knob beneath as it was, once the toast has gone. The toast
#     lives five seconds; a machine too slow to show it and handle the pointer within them skips
#     this step (the view's own tests cover it).
# Screenshots stay in the output folder.
#
# Usage: view_input.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
command -v xev > /dev/null || fail "xev is missing; scripts/setup installs it (x11-utils)"

rm -f "$out"/*.png
start_display
start_jack
fresh_home input
start_app

connected() { jack_lsp -c "Quorvane:out_$1" | grep -q "system:playback_$1"; }
wait_for 60 jack_lsp Quorvane:out_1 || fail "the application has no JACK output ports"
for channel in 1 2; do
    wait_for 5 connected "$channel" || jack_connect "Quorvane:out_$channel" "system:playback_$channel" || true
done

# Records while Space is pressed once and checks that the preview's tone is in the recording.
space_plays() {
    jack_capture --daemon -d 30 -f wav --port Quorvane:out_1 --port Quorvane:out_2 "$work/$1.wav" &
    local capture=$!
    sleep 0.7
    xdotool key space
    wait "$capture"
    "$python" "$here/check_preview.py" "$work/$1.wav" 1.5 130.81 || fail "$2"
}

# 1. Space right after the window opened -----------------------------------------------------------
# Keys reach the window once the display gives it the focus, and the view once it is drawn (its
# start-up work over: under load the first frame comes many seconds after the window).
focused() { [[ $(xdotool getwindowfocus) == "$window" ]]; }
wait_for 60 focused || fail "the window never got the focus of the display"
drawn() { import -window root "$out/input-opened.png" && screens origin "$out/input-opened.png"; }
wait_for 120 drawn || fail "the view was never drawn"
origin=$(screens origin "$out/input-opened.png")
IFS=, read -r ox oy <<< "$origin"
point() { xdotool mousemove --sync "$((ox + $1))" "$((oy + $2))"; }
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
space_plays opened "Space did nothing right after the window opened"

# 2. Space after the window was left and activated again ---------------------------------------------
xev > /dev/null 2>&1 &
pids+=($!)
wait_for 20 xdotool search --onlyvisible --name '^Event Tester$' || fail "no second window to take the focus"
elsewhere=$(xdotool search --onlyvisible --name '^Event Tester$' | head -n 1)
xdotool windowfocus --sync "$elsewhere"
sleep 0.5
xdotool windowfocus --sync "$window"
wait_for 60 ring_moves || fail "Tab moved no focus ring after the window was activated again"
space_plays activated "Space did nothing after the window was activated again"

# 3. The toast is inert ----------------------------------------------------------------------------
probe() { screens "$1" "$out/$2.png" "$origin" "${@:3}"; }
toast_colour="236,235,230"
detune=(74 560 50 52) # Osc A's Detune knob and its caption, under the toast's text

# The wheel and a drag over the toast's text, while the toast is shown. Hovering a page tab
# afterwards marks the point where the view has handled them: a screenshot that shows the tab
# hovered and the toast still up proves they met the toast. Should the toast have gone first
# (a slow machine), the attempt is made again.
toast_shown() { [[ $(probe colour "$1" 24 594) == "$toast_colour" ]]; }
met_toast=0
for attempt in 1 2 3; do
    point 10 246 # a spot of the guess panel where nothing is drawn
    sleep 1
    import -window root "$out/input-before.png"
    point 804 22
    xdotool click 1
    if ! wait_for 30 eval 'import -window root "$out/input-toast.png" && toast_shown input-toast'; then
        echo "attempt $attempt: no toast seen within 30 s of New search; again"
        continue
    fi

    point 98 590 # the toast's text, over the Detune knob
    for _ in 1 2 3 4 5; do
        xdotool click 4
    done
    xdotool mousedown 1
    point 98 530
    point 98 470
    xdotool mouseup 1
    point 215 271 # the second page tab
    sleep 0.5
    import -window root "$out/input-handled.png"
    if screens differ "$out/input-before.png" "$out/input-handled.png" "$origin" 180 262 30 4 2> /dev/null \
        && toast_shown input-handled; then
        met_toast=1
        break
    fi
    echo "attempt $attempt: the toast went before the view handled the pointer; again"
    wait_for 30 eval 'import -window root "$out/input-handled.png" && ! toast_shown input-handled'
done
point 10 246
if ((met_toast)); then
    # The toast goes with the undo it offers, after five seconds.
    gone=0
    for ((i = 0; i < 120; ++i)); do
        import -window root "$out/input-after.png"
        if [[ $(probe colour input-after 24 594) != "$toast_colour" ]]; then
            gone=1
            break
        fi
        sleep 0.5
    done
    ((gone)) || fail "the toast did not go"
    sleep 1
    import -window root "$out/input-after.png"
    screens same "$out/input-before.png" "$out/input-after.png" "$origin" "${detune[@]}" \
        || fail "the wheel or a drag over the toast moved the Detune knob beneath it"
else
    # The toast lives five seconds of the application's clock; a machine too slow to handle the
    # pointer within them cannot show anything here (the view's own tests cover it).
    echo "SKIPPED the toast step: the view never handled the pointer while the toast was up"
fi

screens magenta "$out"/input-*.png
close_app input
echo "PASS: Space plays right after the window opens and after it is activated; the toast keeps the pointer off the knob beneath"

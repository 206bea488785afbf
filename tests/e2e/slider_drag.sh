#!/usr/bin/env bash
# The answer slider dragged as a hand drags it: a slow two-second drag of the thumb along a line is
# recorded, then Space at the position where the drag ended; the drag sounds, its loudest half second
# lies within 3 dB of that preview's, and no sample of the drag reaches the clipper's ceiling where the
# preview has none. The line comes from a pad gallery: sounds whose attack outlasts the half second a
# proposal renders, so that its ends arrive with no level known. Once in Note mode towards the line's
# start, grabbed while the far end's preview plays, and once in Chord mode back to the far end.
#
# Usage: slider_drag.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

rm -f "$out"/*.png "$out"/*.wav
step "start the application"
start_display
start_jack
fresh_home slider
start_app

connect_outputs

shot() { import -window root "$out/$1.png"; }
wait_for 60 eval 'shot start && screens origin "$out/start.png"' || fail "no on-screen keyboard to place the canvas by"
origin=$(screens origin "$out/start.png")
IFS=, read -r ox oy <<< "$origin"
echo "canvas origin $origin"

ground=(10 246) # a spot of the guess panel where nothing is drawn
click_at 620 271 # the view takes the keys

step "a line to slide along"
click_at 900 192 # the Pad hint
key Return
gallery_shown() { shot gallery && probe outlined gallery 260 206 "${ground[@]}" && probe outlined gallery 524 206 "${ground[@]}"; }
wait_for 120 gallery_shown || fail "no gallery of tiles after Return"
screen_until 60 "$preview_stopped" || fail "the first tile's preview did not end"
# The second tile plays once its glide has ended: watched from before the key, so that its end is not
# taken from the button before it has started.
watch_until 60 "$preview_playing"
key 2
wait "$watcher" || note "the second tile was not seen playing"
screen_until 60 "$preview_stopped" || fail "the second tile's preview did not end"
sleep 3 # the tiles' tails
start_recording "$out/note-drag.wav"
# The far end plays for a second and a half once its level is known: watched from before the request.
watch_until 120 "$preview_playing"
key Return
wait "$watcher" || fail "the far end did not play"
thumb_at_end() { [[ $(screen colour 594 206) == "236,235,230" ]]; }
thumb_at_end || fail "no slider thumb at the line's far end as it plays"

# drag NAME FROM TO: a two-second drag of the thumb from canvas x FROM to TO, recorded into
# NAME-drag.wav (whose recording runs already) until the button is released; once the preview of the
# release has ended, Space there is recorded into NAME-space.wav.
drag() {
    local name=$1 from=$2 to=$3
    "$python" "$here/pointer_drag.py" "$((ox + from))" "$((oy + 206))" "$((ox + to))" "$((oy + 206))" 2
    stop_recording
    shot "$name-dragged"
    sleep 0.5
    screen_until 60 "$preview_stopped" || fail "the preview of the release did not end"
    sleep 3 # its tail
    start_recording "$out/$name-space.wav"
    watch_until 30 "$preview_playing"
    key space
    wait "$watcher" || note "the preview was not seen playing"
    screen_until 60 "$preview_stopped" || fail "Space's preview did not end"
    sleep 2
    stop_recording
    "$python" "$here/check_slider_drag.py" "$out/$name-drag.wav" "$out/$name-space.wav" \
        || fail "the $name drag does not play at the level of Space where it ended"
}

step "a drag in Note mode"
drag note 588 354

step "a drag in Chord mode"
click_at 157 178 # Chord
sleep 0.5
click_at 620 271
start_recording "$out/chord-drag.wav"
drag chord 354 588

step "a drag begun the moment a line shows, with Play each guess off"
# The settings' switch: its knob lies left (138,137,131 at x 846) when off, right when on.
click_at 1062 22
screen_until 30 "846,110=236,235,230" || fail "the settings did not open with Play each guess on"
click_at 853 110
screen_until 30 "846,110=138,137,131" || fail "Play each guess did not turn off"
key Escape
screen_until 30 "840,330=96,95,90" || fail "the settings did not close"
key Home # the thumb leaves the far end, where the next line shows it
screen_until 30 "594,206~236,235,230" || fail "Home left the thumb at the far end"
screen_until 60 "$preview_stopped" || fail "a preview still plays before the next line"
# Nothing plays the line by itself: what plays is the drag's, watched from before the request.
watch_until 120 "$preview_playing"
# The drag waits for the thumb at the far end, which it must first have seen away from there: Return
# goes only once it has looked.
"$python" "$here/pointer_drag.py" --ready "$work/dragger-watching" "$((ox + 588))" "$((oy + 206))" "$((ox + 354))" "$((oy + 206))" 0.5 \
    "$((ox + 594)),$((oy + 206))=236,235,230" &
dragger=$!
first_look "$work/dragger-watching" "$dragger"
key Return
wait "$dragger" || fail "no line showed its thumb at the far end"
screen_until 30 "348,206=236,235,230" "594,206~236,235,230" || fail "the thumb did not follow a drag begun as the line showed"
wait "$watcher" || fail "nothing played after a drag begun as the line showed"
shot early-drag

close_app slider
echo "PASS: a drag of the slider plays at the level of Space where it ends, in Note and Chord mode, and from the moment a line shows"

#!/usr/bin/env bash
# A new user before any audio device: the settings choose JACK, but no JACK server runs (and the
# machine has no sound card), so the application opens no device and no audio block ever runs.
#  1. The window says so, in a notice that names where a device is chosen.
#  2. Space, a second Space and a click on the play button never leave the button showing a
#     preview: nothing can sound, so nothing is shown playing.
#  3. With the keyboard hidden, the notice lies where the keyboard was: the pages keep their
#     modules clear of that strip, and no knob is beneath the notice.
# Screenshots stay in the output folder.
#
# Usage: no_device.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

rm -f "$out"/*.png
step "start the application with no JACK server"
start_display
no_audio_server
fresh_home nodevice
start_app

focused() { [[ $(xdotool getwindowfocus) == "$window" ]]; }
wait_for 60 focused || fail "the window never got the focus of the display"
drawn() { import -window root "$out/nodevice-opened.png" && screens origin "$out/nodevice-opened.png"; }
wait_for 120 drawn || fail "the view was never drawn"
IFS=, read -r ox oy <<< "$(screens origin "$out/nodevice-opened.png")"

# 1. The notice --------------------------------------------------------------------------------------
step "the notice of no audio device"
# The notice is a pill in the keyboard's strip that ends at the canvas's right margin (x 1084); the
# keys it would lie over are left out, so the ground shows above it where the last white key was.
notice_up="1060,653=12,12,11"
screen_until 60 "$notice_up" "1060,630=12,12,11" "1078,670=236,235,230" || fail "no notice of a missing audio device"
import -window root "$out/nodevice-notice.png"

# 2. Nothing is shown playing ------------------------------------------------------------------------
# No event marks the end of a request that no audio will play; the button is read for five seconds,
# several times what measuring the sound's level takes before a preview starts, and must show the
# triangle at every read.
stays_stopped() {
    local until=$((SECONDS + 5))
    while ((SECONDS < until)); do
        screen_until 2 "$preview_stopped" || return 1
        sleep 0.2
    done
}

step "Space"
xdotool mousemove --sync "$((ox + 10))" "$((oy + 246))" click 1 # an empty spot: the view takes the keys
xdotool key --clearmodifiers space
stays_stopped || fail "the play button shows a preview playing after Space, with no audio device"

step "Space again"
xdotool key --clearmodifiers space
stays_stopped || fail "the play button shows a preview playing after a second Space"

step "a click on the play button"
xdotool mousemove --sync "$((ox + 50))" "$((oy + 198))" click 1
stays_stopped || fail "the play button shows a preview playing after a click on it"
xdotool mousemove --sync "$((ox + 10))" "$((oy + 246))"
sleep 1
import -window root "$out/nodevice-after.png"
screen_until 5 "$notice_up" || fail "the notice went with no audio device opened"

# 3. The notice with the keyboard hidden ------------------------------------------------------------
step "the notice with the keyboard hidden"
# "Hide keyboard" ends at the canvas's right margin; the first white key goes, the notice stays, and
# below Osc A's module (which ends at 616 as with the keyboard) lies the ground, not the module.
keyboard_gone="30,660=12,12,11"
xdotool mousemove --sync "$((ox + 1040))" "$((oy + 271))" click 1
xdotool mousemove --sync "$((ox + 10))" "$((oy + 246))"
screen_until 30 "$keyboard_gone" "$notice_up" "100,640=12,12,11" "100,612~12,12,11" \
    || fail "with the keyboard hidden, the notice does not lie in a strip below the modules"
sleep 1
import -window root "$out/nodevice-keyboard-hidden.png"

step "magenta and a clean end"
screens magenta "$out"/nodevice-*.png
close_app nodevice
echo "PASS: with no audio device the window says so, over no control with the keyboard hidden, and Space or the play button never shows a preview playing"

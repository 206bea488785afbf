#!/usr/bin/env bash
# Starts the built application as a person would, on a virtual display with a
# dummy JACK server: the window "Quorvane" opens, its outputs reach JACK, a
# screenshot shows the interface at scale 1 (the Oscillators page where the
# layout puts it, no missing colour), holding a key of the on-screen keyboard
# with the mouse lights the key and plays a note that is recorded and must be
# audible, finite and below full scale, and closing the window through the
# window manager protocol ends it cleanly (exit code 0, no sanitizer report).
#
# Usage: app_runs.sh <path to the Quorvane executable> <folder for the output>
# The test starts and stops its own X server and JACK server; nothing it
# starts outlives it. The application's log, the screenshots and the
# recording stay in the output folder.
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
command -v import > /dev/null || fail "import is missing; scripts/setup installs it"

rm -f "$out"/*.png "$out"/*.wav

step "start the application"
start_display
start_jack
fresh_home run
start_app run
echo "window $window: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"

step "connect the outputs"
# The shell connects its outputs to the device it opened, "system"; should
# it not have done so within a few seconds, connect them here.
connected() { jack_lsp -c "Quorvane:out_$1" | grep -q "system:playback_$1"; }
wait_for 60 jack_lsp Quorvane:out_1 || fail "the application has no JACK output ports"
for channel in 1 2; do
    if ! wait_for 10 connected "$channel"; then
        echo "Quorvane:out_$channel was not connected; connecting it"
        jack_connect "Quorvane:out_$channel" "system:playback_$channel" || true
    fi
    connected "$channel" || fail "Quorvane:out_$channel is not connected"
done

step "the window at rest"
# The view draws its keyboard once it is laid out: wait for it rather than for a fixed time.
shows_keyboard() {
    import -window root "$out/app_window.png" && screens origin "$out/app_window.png"
}
wait_for 60 shows_keyboard || fail "no on-screen keyboard in the window: see $out/app_window.png"
"$python" "$here/check_view.py" "$out/app_window.png" || fail "the window does not look as laid out"
origin=$(screens origin "$out/app_window.png")
IFS=, read -r ox oy <<< "$origin"

step "hold a key of the on-screen keyboard"
# C3, the eighth white key, below the black keys and above the octave labels; the first white key is
# the unlit ground to compare with.
note_key=(302 670)
unlit_key=(30 670)
key_lit() {
    import -window root "$out/key_held.png" && screens outlined "$out/key_held.png" "$origin" "${note_key[@]}" "${unlit_key[@]}"
}
xdotool mousemove --sync "$((ox + note_key[0]))" "$((oy + note_key[1]))" mousedown 1
wait_for 60 key_lit || fail "the held key is not lit: see $out/key_held.png"
capture_output 2 "$out/note.wav" --audible
xdotool mouseup 1

step "close the window"
close_app run
[[ -s "$HOME/.config/Quorvane.settings" ]] || fail "the settings file is gone"
grep -q 'windowX' "$HOME/.config/Quorvane.settings" || fail "the shell did not save its settings on closing"
echo "PASS: window opened, a held key played an audible, finite note below full scale, closed with exit code 0"

#!/usr/bin/env bash
# The saved state end to end. A first run in a fresh home is closed through its window; the state
# the shell saved in its settings file is decoded and its layout checked. A second run restores it
# and, closed again, saves the same search. Then the application starts from settings files whose
# saved state is damaged in the ways a hostile or broken file can be, and must stay alive for 10 s
# with finite output and quit cleanly; a crafted but sound state shows that crafted states are read.
#
# Usage: state_survives.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

start_display
start_jack

fresh_home first
start_app
sleep 3
close_app first
"$python" "$here/saved_state.py" check "$HOME/.config/Quorvane.settings" "$out/first.xml"
cp "$HOME/.config/Quorvane.settings" "$work/saved.settings"

start_app
sleep 3
close_app second
"$python" "$here/saved_state.py" check "$HOME/.config/Quorvane.settings" "$out/second.xml"
"$python" "$here/saved_state.py" same-search "$out/first.xml" "$out/second.xml"

for damage in search-7 text patch loudness preview-length entries param; do
    echo "saved state with damage: $damage"
    fresh_home "$damage"
    "$python" "$here/saved_state.py" craft "$work/saved.settings" "$damage" "$HOME/.config/Quorvane.settings"
    start_app
    sleep 10
    kill -0 "$app_pid" 2> /dev/null || fail "$damage: the application died: $(cat "$work/app.log")"
    capture_output 2
    close_app "$damage"
    "$python" "$here/saved_state.py" check "$HOME/.config/Quorvane.settings" "$out/$damage.xml"
done
grep -q 'search="7"' "$out/search-7.xml" || fail "a crafted saved state was not read back"

echo "PASS: saved, restored, same search saved again; every damaged saved state started cleanly"

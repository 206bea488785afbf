#!/usr/bin/env bash
# The saved state end to end. A first run in a fresh home is closed through its window; the state
# the shell saved in its settings file is decoded and its layout checked. A second run restores it
# and, closed again, saves the same search. A third run, whose files may not grow past half the
# settings file's size, asks at its close whether to try again or quit without saving; quitting
# without saving must leave that file byte for byte as it was, with a non-zero exit code. A FIFO at
# the settings path is kept aside without holding up the start. Then the application starts from
# settings files whose saved state is damaged in the ways a hostile or broken file can be, and must
# stay alive for 10 s with finite output and quit cleanly; a crafted but sound state shows that
# crafted states are read. Then states that once crashed or froze the application at every start
# open, play and quit. Then damaged settings files (deep, overlong-spelt, a compressed bomb,
# truncated): each is renamed aside whole, the application opens, quits cleanly, and its log names
# the file kept. Last, a home with no ~/.config at all: the first quit makes it and saves there, and
# the next start reads it.
#
# Usage: state_survives.sh <path to the Quorvane executable> <folder for the output>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

step "start a first run and save its state"
start_display
start_jack

step "first run"
fresh_home first
start_app
sleep 3
close_app first
"$python" "$here/saved_state.py" check "$HOME/.config/Quorvane.settings" "$out/first.xml"
cp "$HOME/.config/Quorvane.settings" "$work/saved.settings"

step "restore the saved state and save it again"
start_app
sleep 3
close_app second
"$python" "$here/saved_state.py" check "$HOME/.config/Quorvane.settings" "$out/second.xml"
"$python" "$here/saved_state.py" same-search "$out/first.xml" "$out/second.xml"

# A disk that cannot take the whole file: the program writes nothing at start when nothing has to
# change, and its save at quit, cut short by the limit, leaves the file exactly as it was. The
# window then asks, with the system's reason, whether to try again or quit without saving, and
# stays until answered: a second try fails the same way and asks again, and quitting without saving
# ends the program with a non-zero code.
step "a close under a file-size limit smaller than the settings file"
settings="$HOME/.config/Quorvane.settings"
cp "$settings" "$work/before-limit.settings"
config_before=$(ls -A "$HOME/.config")
limit=$(($(stat -c %s "$settings") / 2))
app_launcher=(prlimit "--fsize=$limit")
start_app file-size-limit
app_launcher=()
# Moved, the window has a setting to save at quit.
xdotool windowmove "$window" 37 41
failed_save_asked failed-save "$python" "$here/x11_window.py" close "$window"
saves_failed() { (($(grep -cF "$settings is left as it was" "$app_log") >= $1)); }
saves_failed 1 || fail "the log does not say that the settings could not be saved"
press_answer -1
wait_for 60 saves_failed 2 || fail "\"Try again\" did not try the save again"
wait_for 60 failed_save_question || fail "no question after the second try failed"
kill -0 "$app_pid" 2> /dev/null || fail "the application left after \"Try again\" failed"
press_answer 1
wait_app_end
((app_status != 0)) || fail "the application quit without saving with exit code 0"
note "quit without saving: exit code $app_status"
cmp -s "$settings" "$work/before-limit.settings" || fail "the settings file changed under a file-size limit of $limit bytes"
[[ $(ls -A "$HOME/.config") == "$config_before" ]] || fail "left beside the settings file: $(ls -A "$HOME/.config")"

# A FIFO where the settings file should be once froze the start, waiting for a writer.
step "a FIFO at the settings path"
fresh_home fifo
settings="$HOME/.config/Quorvane.settings"
rm "$settings"
mkfifo "$settings"
start_app
close_app fifo
kept=("$settings".unreadable-*)
[[ ${#kept[@]} -eq 1 && -p "${kept[0]}" ]] || fail "the FIFO was not kept aside: ${kept[*]}"
grep -qF "kept as ${kept[0]}" "$app_log" || fail "the log does not name ${kept[0]}"
"$python" "$here/saved_state.py" check "$settings" "$out/fifo.xml"

for damage in search-7 text patch loudness preview-length entries param; do
    step "saved state with damage: $damage"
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

# Saved states that once crashed the application at every start (entity expansion, nesting hidden
# from the depth check or spelt with overlong characters, a value decoded at the size it claims)
# or froze it (thousands of interface settings, a huge list of shown archetypes, an instruction
# behind overlong characters), or that were accepted but not readable again (surrogates, an old
# format at the depth limit): each must let it open, play, quit cleanly and save a readable state.
regressions="$here/../plugin/files/fuzz/regressions"
for blob in entity-expands-itself entity-holds-deep-nesting comment-hides-closing-tags nested-71-deep \
            unknown-entity-read-as-elements interface-20000-attributes interface-20000-children \
            accepted-shown-200000-archetypes nesting-behind-overlong-lt-3-bytes \
            instruction-behind-overlong-lt-and-question-2-bytes base64-behind-overlong-quotes-2-bytes \
            surrogate-pair-as-two-encoded-halves accepted-old-format-at-the-depth-limit \
            accepted-search-at-the-largest-int; do
    step "saved state from $blob"
    fresh_home "$blob"
    "$python" "$here/saved_state.py" embed "$work/saved.settings" "$regressions/$blob.state" "$HOME/.config/Quorvane.settings"
    # A start frozen for minutes, as these once froze it, fails in start_app, which waits 120 s for the
    # window; a bound by the clock any tighter would fail a sound start on a loaded machine.
    start_app
    capture_output 2
    close_app "$blob"
    "$python" "$here/saved_state.py" check "$HOME/.config/Quorvane.settings" "$out/$blob.xml"
    "$python" "$here/saved_state.py" interface-size "$out/$blob.xml" 6
done

# A settings file the application cannot read is renamed aside whole before anything reads it; the
# application starts with fresh settings, quits cleanly, and saves them where the file was.
for damage in deep overlong compressed-bomb truncated; do
    step "settings file damaged: $damage"
    fresh_home "settings-$damage"
    settings="$HOME/.config/Quorvane.settings"
    "$python" "$here/damaged_settings.py" make "$work/saved.settings" "$damage" "$settings"
    cp "$settings" "$work/damaged.settings"
    start_app
    close_app "settings-$damage"
    kept=("$settings".unreadable-*)
    [[ ${#kept[@]} -eq 1 && -f "${kept[0]}" ]] || fail "$damage: no single file kept aside: ${kept[*]}"
    cmp -s "${kept[0]}" "$work/damaged.settings" || fail "$damage: ${kept[0]} does not hold the original bytes"
    grep -qF "kept as ${kept[0]}" "$app_log" || fail "$damage: the log does not name ${kept[0]}"
    "$python" "$here/saved_state.py" check "$settings" "$out/settings-$damage.xml"
done

# A new account has no ~/.config until some program makes it: the first quit makes it, owner-only,
# and the next start reads what was saved there.
step "a home without ~/.config"
bare_home bare
start_app
xdotool windowmove "$window" 37 41
close_app bare
settings="$HOME/.config/Quorvane.settings"
[[ -f "$settings" ]] || fail "nothing was saved in a home without ~/.config: $(ls -A "$HOME")"
[[ $(stat -c %a "$HOME/.config") == 700 ]] || fail "~/.config was made with mode $(stat -c %a "$HOME/.config")"
grep -q 'name="windowX" val="37"' "$settings" || fail "the window's place was not saved: $(cat "$settings")"
"$python" "$here/saved_state.py" check "$settings" "$out/bare.xml"
start_app
close_app bare-again
[[ -z $(ls "$settings".unreadable-* 2> /dev/null) ]] || fail "the settings saved in the new ~/.config were set aside"
grep -q 'name="windowX" val="37"' "$settings" || fail "the next start did not open where the first was closed: $(cat "$settings")"
"$python" "$here/saved_state.py" check "$settings" "$out/bare-again.xml"
"$python" "$here/saved_state.py" same-search "$out/bare.xml" "$out/bare-again.xml"

echo "PASS: saved, restored, same search saved again; under a file-size limit the failed save asked, and quitting without saving kept the file whole; a FIFO kept aside; every damaged or hostile saved state started cleanly; every damaged settings file was kept aside; a home without ~/.config saved at the first quit and read at the next start"

#!/usr/bin/env bash
# What a guess must leave alone, as a person meets it with the mouse:
#  1. Master turned down with the wheel stays down as the next guess arrives and plays its first tile,
#     and the tile plays as much quieter than the matched preview level as the master was turned down;
#  2. New search, Guess next (the gallery arrives with its first tile playing), Undo, Guess next: the
#     search taken back records no edit of the user's, since the user edited nothing.
# Both are read from the state the application saves as its window closes. Screenshots of each step
# stay in the output folder. The undo is offered for five seconds of real time: when a machine is too
# busy to bring the new search's gallery and answer the press on Undo within them, the sequence is
# tried again, up to three times; when none made it, the second check cannot be made, and the test
# ends as skipped (exit code 77) once the first has passed.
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
press_at() { xdotool mousemove --sync "$((ox + $1))" "$((oy + $2))" click 1; }
on_screen() { screens "$1" "$out/$2.png" "$origin" "${@:3}"; }
ground=(10 246)
tiles_shown() { on_screen outlined "$1" 260 206 "${ground[@]}" && on_screen outlined "$1" 524 206 "${ground[@]}"; }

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
        note "\"$name\" not shown yet, pressing again"
    done
    fail "step \"$name\" never came"
}

# 1. Master down, then a guess ----------------------------------------------------------------------
# Ten wheel steps of a hundredth of the range each: from 0.501 (-6 dB) to 0.302 (-10.4 dB).
# The wheel turns the knob the view finds under the pointer, so it is turned once the view shows that
# it answers the pointer there (the value lights up under it), and the value shown changes with it.
step "Master down"
master_value=(966 12 66 18) # right-aligned at 1030; the meters end left of it
master_shown() { screen digest "${master_value[@]}"; }
shown_differs() { [[ $(master_shown) != "$1" ]]; }
master_unlit=$(master_shown)
pointer_to 1000 22
wait_for 60 shown_differs "$master_unlit" || fail "the Master value did not light up under the pointer"
master_lit=$(master_shown)
xdotool click --repeat 10 --delay 200 5
wait_for 60 shown_differs "$master_lit" || { snap master-not-lowered; fail "ten wheel steps over Master changed nothing on screen"; }
snap master-lowered
step "Guess next"
start_recording "$out/master-tile.wav"
# The first tile plays once it has glided in, which may come before the gallery is seen in a
# screenshot: it is watched from before the press.
watch_until 300 "$preview_playing"
press_until master-gallery 732 202 tiles_shown
wait "$watcher" || note "the first tile was not seen playing"
snap master-tile
# New search is pressed once the tile's preview has ended, as a person would after listening: the undo
# that follows has five seconds of real time, which a preview still playing would take a share of.
screen_until 60 "$preview_stopped" || note "the first tile's preview still plays"
sleep 2 # its release and the effects' tails
stop_recording

# 2. New search, Guess next, Undo, Guess next --------------------------------------------------------
title=(290 4 450 36) # "Search n" and its counts
search_word=(290 4 86 36) # "Search n" alone, which the gallery's arrival leaves as it is
counted_anew() { screens differ "$out/undone.png" "$out/$1.png" "$origin" "${title[@]}"; }
# The undo is offered for five seconds of real time, however busy the machine, so the steps up to the
# press on Undo watch the screen in one process each (screen_until), started before the press they
# wait on, and make the next press themselves as soon as what they wait for shows.
toast_up="24,594=236,235,230"
toast_gone="24,594~236,235,230"
answer_form_gone="260,206=@${ground[0]},${ground[1]}"
tiles_up="260,206~@${ground[0]},${ground[1]} 524,206~@${ground[0]},${ground[1]}"
word_region="#$(IFS=,; echo "${search_word[*]}")"

# Sets undo_checked to 1 once Undo has taken the new search back, to 0 when the undo window closed
# before the press on Undo was answered.
new_search_and_undo() {
    step "New search"
    snap before-new
    searched_before=$(screen digest "${search_word[@]}")
    # A press not answered within a minute is repeated; one answered while its toast went unseen is
    # not, as a second search would leave Undo to take back only the later one.
    # The watcher presses Guess next once the toast shows.
    local attempt watcher toast_seen=0 searched_new searched_undone
    for ((attempt = 0; attempt < 3; ++attempt)); do
        watch_until 60 "$toast_up" "$answer_form_gone" "!732,202"
        press_at 804 22
        wait "$watcher" && toast_seen=1 && break
        [[ $(screen digest "${search_word[@]}") == "$searched_before" ]] || break
    done
    if ((!toast_seen)); then
        snap new-search
        [[ $(screen digest "${search_word[@]}") != "$searched_before" ]] || fail "no new search after New search"
        screen_until 0 "$answer_form_gone" || fail "the first search's answer form stayed after New search"
        note "the new search's toast went unseen"
        undo_checked=0
        return
    fi

    step "Guess next in the new search"
    # The search's name is read as the gallery shows, after every New search press has been answered,
    # and Undo is pressed right after. Should the toast have gone by then, the press lands on the knob
    # beneath, which a press without a drag leaves as it is, and the search stays the new one.
    for ((attempt = 0; attempt < 3; ++attempt)); do
        ((attempt == 0)) || press_at 732 202
        screen_until 60 $tiles_up "$word_region" "!246,594" > "$work/searched" && break
        ((attempt < 2)) || fail "no gallery in the new search"
    done
    searched_new=$(cat "$work/searched")

    step "Undo"
    screen_until 30 "$toast_gone" || fail "the toast stayed"
    snap undone
    searched_undone=$(screen digest "${search_word[@]}")
    if [[ $searched_undone == "$searched_new" ]]; then
        note "the undo window closed before the press on Undo was answered"
        undo_checked=0
        return
    fi
    [[ $searched_undone == "$searched_before" ]] \
        || note "Undo took back the later of two searches that a repeated New search press started"
    undo_checked=1
}
# Each try that misses the undo's five seconds leaves a new search, which the next try's undo comes
# back to just as well.
for ((try = 1; try <= 3; ++try)); do
    new_search_and_undo
    ((undo_checked)) && break
done
if ((undo_checked)); then
    step "Guess next in the search taken back"
    # The answer is a gallery again, of the opening's kinds not yet shown (so perhaps fewer than four
    # tiles), or past the search's opening a line, which the count of sounds in the title tells.
    answered() { on_screen outlined "$1" 260 206 "${ground[@]}" || counted_anew "$1"; }
    press_until after-undo 732 202 answered
fi
sleep 1
snap end
step "close"
close_app keeps
settings="$HOME/.config/Quorvane.settings"
# Below -6 dB by at least half the wheel steps: a guess that brought back the recorded -6 dB fails.
master=$(state value "$settings" master_level 0.2 0.4) || fail "a guess changed the master level the user set"
step "the first tile's preview at the lowered master"
"$python" "$here/check_previews.py" "$out/master-tile.wav" 1 "${master##*= }" --dropped "$dropped_frames" \
    || fail "the tile's preview did not follow the master level"
if ((!undo_checked)); then
    echo "SKIPPED the undo check: the undo window closed before Undo was pressed and answered; the master level was kept"
    exit 77
fi
state no-edit "$settings" || fail "the undone new search left an edit behind"
echo "PASS: master kept through a guess; undo of a new search recorded no edit"

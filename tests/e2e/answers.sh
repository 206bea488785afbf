# Answering guesses as a person does, for the end-to-end tests that need a search to save. Source
# it after common.sh.

# How many entries the search saved in the settings file $settings holds.
entries() { "$python" "$here/search_state.py" entries "$settings"; }
# The application's own lines in its log (the rest are JACK's).
own_log_lines() { grep '^Quorvane: ' "$app_log" || true; }

snap() { import -window root "$out/$1.png"; }
ground=(10 246) # a spot of the guess panel where nothing is drawn
tiles_shown() { screens outlined "$out/$1.png" "$origin" 260 206 "${ground[@]}" && screens outlined "$out/$1.png" "$origin" 524 206 "${ground[@]}"; }
# "Search n" and its count of sounds, which grows with each answer.
counted_anew() { screens differ "$out/$1-asked.png" "$out/$1.png" "$origin" 290 4 450 36; }

# Answers the guess on screen with Return, as NAME: the line's point is kept, a gallery's tile taken,
# or the sound rated kept; where Return first brings the gallery (at the start of a search), it is
# pressed again. The next guess takes up to minutes to come on a loaded machine, and a Return while
# it is on its way does nothing, so one not answered within 20 s is repeated, for up to 400 s (which
# also makes up for a key press lost by a loaded machine); an answer too many only adds to the count.
answer() {
    local name=$1 attempt until
    snap "$name-asked"
    for ((attempt = 0; attempt < 20; ++attempt)); do
        xdotool key --clearmodifiers Return
        until=$((SECONDS + 20))
        while ((SECONDS < until)); do
            snap "$name"
            counted_anew "$name" 2> /dev/null && return 0
            tiles_shown "$name" 2> /dev/null && break
            sleep 0.5
        done
        ((SECONDS < until)) || note "\"$name\" not answered yet, pressing again"
    done
    fail "\"$name\" was never answered"
}

# Finds the window's canvas (sets origin, ox and oy), gives the view the keyboard focus and answers two
# guesses, as NAME-first and NAME-second.
answer_two() {
    local i
    for ((i = 0; i < 120; ++i)); do
        snap "$1-start"
        origin=$(screens origin "$out/$1-start.png" 2> /dev/null) && break
        sleep 0.5
    done
    [[ -n "${origin:-}" ]] || fail "the window never showed its keyboard"
    IFS=, read -r ox oy <<< "$origin"
    # An empty spot of the canvas gives the view the keyboard focus.
    xdotool mousemove --sync "$((ox + 620))" "$((oy + 271))" click 1
    answer "$1-first"
    answer "$1-second"
}

# Starts the application and answers two guesses.
start_and_answer_two() {
    start_app "$1"
    answer_two "$1"
}

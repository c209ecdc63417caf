#!/usr/bin/env bash
# Frames that send only what changed must leave the terminal as a whole repaint
# would. A real ANSI file is opened, and rounds of keys draw on it (trails, plots,
# fills, undo and redo, widths, bright backgrounds, the border, menus and dialogs);
# after each round the screen tmux shows is kept, then the window is resized to
# make the program repaint everything, and the two must look the same. Under
# xterm-256color (clears fill with the background), tmux-256color (they do not) and
# xterm (eight colours).
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# A piece of one screen, so that the page is one of the text mode and every round
# (the width switch too) applies to it.
art="$MORVEX_SOURCE_DIR/tests/files/art/ansilove__examples_burps_bs-ansilove.ans"
prepare_art() { cp "$art" burps.ans; }
E2E_PREPARE=prepare_art

# The screen, once it has stopped changing.
settled_looks() {
    local before now
    before=$(e2e_capture_looks)
    for _ in $(seq 50); do
        sleep 0.05
        now=$(e2e_capture_looks)
        [ "$now" = "$before" ] && { printf '%s\n' "$now"; return; }
        before=$now
    done
    printf '%s\n' "$now"
}

rounds=(
    "F6 Right Right Right Down Down Left Left F6"
    "Space Right Space Right Space PageDown Space End Space"
    "F3 4 b F6 Up Up Up Right Right F6"
    "m Right Right Space F6 Down Down F6 m"
    "C-z C-z C-z C-y"
    "e Space Right Space e"
    "Escape"
    "d"
    "Escape Escape"
    "a 4 Enter"
    "F7 Space Right Space F7"
    "3 7 9 1 Space"
    "i"
    "Escape"
    "C-z C-z C-y C-y"
)

for term in xterm-256color tmux-256color xterm; do
    e2e_start "$term" burps.ans
    e2e_wait_for "ansi"
    for round in "${rounds[@]}"; do
        # shellcheck disable=SC2086 # each word is a key
        e2e_send $round
        incremental=$(settled_looks)
        _e2e_tmux resize-window -t e2e -x 81 -y 25
        sleep 0.1
        _e2e_tmux resize-window -t e2e -x 80 -y 25
        repainted=$(settled_looks)
        e2e_expect_eq "$term after '$round', as drawn and as repainted" "$incremental" "$repainted"
    done
done
e2e_done

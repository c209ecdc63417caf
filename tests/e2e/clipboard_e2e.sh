#!/usr/bin/env bash
# The selection and the clipboard in a real terminal: Shift with the cursor keys
# selects, Ctrl-C copies, Ctrl-V floats the copy at the cursor and Enter stamps it;
# Ctrl-X and a stamp move it in one undo step. A bracketed paste of UTF-8 art
# floats with its colours, and Alt-v flips it top to bottom with its box corners.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

pad() { printf "%$1s" ''; }
paste_text() {
    _e2e_tmux set-buffer -b e2e "$1"
    _e2e_tmux paste-buffer -p -b e2e -t e2e
}

e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_send z
e2e_wait_gone "M O R V E X"

# Type "AB" at 40,12, select it and copy it two rows down.
e2e_send x
e2e_type "AB"
e2e_send Enter
e2e_wait_for "AB"
e2e_send 4 Right Right Right Right Right Right Right Right Right Right
e2e_wait_cursor 10 12
e2e_send Right Right Right Right Right Right Right Right Right Right
e2e_send Right Right Right Right Right Right Right Right Right Right
e2e_send Right Right Right Right Right Right Right Right Right Right
e2e_wait_cursor 40 12
e2e_send S-Right C-c Down Down Left C-v
e2e_wait_for "AB"
e2e_wait_cursor 40 14
e2e_expect_row 14 "$(pad 40)AB"
e2e_send Right Enter
e2e_wait_cursor 41 14
e2e_expect_row 14 "$(pad 41)AB"
e2e_expect_row 12 "$(pad 40)AB"

# Cut the copy and stamp it further down: one Ctrl-Z puts both back.
e2e_send S-Right C-x
e2e_send Down Down Left C-v Enter
e2e_wait_cursor 41 16
e2e_expect_row 16 "$(pad 41)AB"
e2e_expect_row 14 ""
e2e_send C-z
e2e_wait_cursor 42 14
e2e_expect_row 14 "$(pad 41)AB"
e2e_expect_row 16 ""

# A bracketed paste of coloured box art floats at the cursor and is not typed.
e2e_send 7
e2e_wait_cursor 0 0
paste_text $'\e[1;33m┌─┐\e[0m\n\e[32m└▀┘\e[0m\n'
e2e_wait_for "┌─┐"
e2e_send M-v
e2e_wait_for "┌▄┐"
e2e_send Enter
e2e_expect_row 0 "┌▄┐"
e2e_expect_row 1 "└─┘"
case "$(e2e_capture_colours | sed -n 2p)" in
*$'\e[93m'* | *$'\e[38;5;11m'* | *$'\e[38;5;227m'*) ;;
*)
    echo "the pasted art lost its bright yellow:" >&2
    e2e_capture_colours | sed -n 2p | cat -v >&2
    exit 1
    ;;
esac
e2e_done

#!/usr/bin/env bash
# Keys with modifiers and pastes in a real terminal: tmux sends Shift with the cursor
# and F-keys and Alt as ESC before a key, in xterm's forms. Shift-F keys and Alt
# digits plot the glyphs of the character set in use, Alt-. steps to the next set,
# Shift-Right moves as Right does and Ctrl-Left does nothing. A bracketed paste types
# nothing in the editor and types into a dialog's entry field. A settings line
# replaces a set.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

blanks=$(printf '%40s' '')
paste_text() {
    _e2e_tmux set-buffer -b e2e "$1"
    _e2e_tmux paste-buffer -p -b e2e -t e2e
}

for term in xterm-256color tmux-256color; do
    e2e_start "$term"
    e2e_wait_for "M O R V E X"
    e2e_send z
    e2e_wait_gone "M O R V E X"

    e2e_send S-F1
    e2e_wait_for "░"
    e2e_send S-Right S-F5 S-Right M-. S-F1 Right M-1 C-Left
    e2e_wait_for "░▀☺☺"
    e2e_wait_cursor 43 12
    e2e_send S-Down S-Left
    e2e_wait_cursor 42 13
    e2e_expect_row 12 "$blanks░▀☺☺"

    # If the paste were typed, x would start typing text and * fill the page.
    paste_text 'x*x*'
    e2e_send S-F2
    e2e_wait_for "☻"
    e2e_expect_row 12 "$blanks░▀☺☺"
    e2e_expect_row 13 "$blanks  ☻"

    e2e_send F4
    e2e_wait_for "Enter new filename"
    paste_text 'pasted.ans'
    e2e_wait_for ":pasted.ans"
    e2e_send Enter
    e2e_wait_gone "Enter new filename"
    e2e_send F1
    e2e_wait_for "Filename    : PASTED.ANS"
done

E2E_SETTINGS='character_set = 6 ABCDEFGHIJ'
e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_send z
e2e_wait_gone "M O R V E X"
e2e_send S-F10 Left S-F1
e2e_wait_for "AJ"
e2e_expect_row 12 "$(printf '%39s' '')AJ"
e2e_done

#!/usr/bin/env bash
# MORVEX in a real terminal under the three terminal types it is used with: the title
# window, cursor keys, typed text, the quit question and the way out; then a terminal
# that is too small, and a SIGTERM that must still give the terminal back.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

title_rows=(
    '         ╔════════════════════════════════════════════════════════════╗'
    '         ║                                                            ║'
    '         ║                        M O R V E X                         ║'
    '         ║                                                            ║'
    '         ║                      MORVEX                                ║'
    '         ║                                                            ║'
    '         ║              Press F1 for help, ESC for menu               ║'
    '         ║                                                            ║'
    '         ║                 Press any key to continue                  ║'
)

# Each key and where it leaves the cursor, starting from column 40, row 12.
moves=(
    "Right 41 12" "Down 41 13" "Left 40 13" "Up 40 12" "Home 39 11" "PgDn 40 12"
    "PgUp 41 11" "End 40 12" "9 79 0" "Right 79 0" "1 0 24" "Down 0 24" "7 0 0"
)

for term in tmux-256color screen-256color xterm-256color; do
    e2e_start "$term"
    e2e_wait_for "M O R V E X"
    for i in "${!title_rows[@]}"; do e2e_expect_row $((5 + i)) "${title_rows[$i]}"; done
    e2e_expect_row 19 '         ╚════════════════════════════════════════════════════════════╝'

    e2e_send z  # any key closes the title window
    e2e_wait_gone "M O R V E X"
    e2e_wait_cursor 40 12
    for move in "${moves[@]}"; do
        read -r key x y <<<"$move"
        e2e_send "$key"
        e2e_wait_cursor "$x" "$y"
    done

    # Typed text with a Backspace and a character outside ASCII, which comes back as the
    # same glyph; F2 then picks a symbol that Space plots.
    e2e_send x
    e2e_type "abc"
    e2e_send BSpace
    e2e_type "dé☺"
    e2e_send Enter
    e2e_wait_for "abdé☺"
    e2e_send 8 F2
    e2e_type "#"
    e2e_send Space
    e2e_wait_until "a # plotted at the top" _e2e_shows "abdé☺#"

    e2e_send q
    e2e_wait_for "Are you sure you want to quit (Y/N) :"
    e2e_send n
    e2e_wait_gone "Are you sure you want to quit"
    e2e_send Q
    e2e_wait_for "Are you sure you want to quit (Y/N) :"
    e2e_send y
    e2e_expect_eq "exit status under $term" "$(e2e_wait_exit)" 0
    e2e_wait_printed "Thank you for using MORVEX"
    e2e_expect_eq "alternate screen after quitting" "$(e2e_format '#{alternate_on}')" 0
done

# 40 columns: each cell takes two terminal columns. A letter is followed by a blank,
# a box glyph that reaches right carries its stroke on, the right half block fills the
# second column. The colour typed with F3 arrives as the nearest 256-colour entries.
e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_send z m 7 F3 1 e x
e2e_type "ab╔═▐"
e2e_send Enter
e2e_wait_for "a b ╔═══ █"
e2e_wait_cursor 10 0
e2e_expect_eq "colours of row 0" "$(e2e_capture_colours | head -1 | grep -cF $'\e[38;5;227m\e[48;5;19ma b')" 1
e2e_send q y
e2e_expect_eq "exit status after 40 columns" "$(e2e_wait_exit)" 0

# Too small: a message, and keys are held back until the terminal is large enough.
e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_resize 70 20
e2e_wait_for "MORVEX needs a terminal of at least 80 x 25"
e2e_send z 9  # had these reached the editor, the title would close and 9 jump to 79 0
e2e_resize 80 25
e2e_wait_for "M O R V E X"
e2e_send z Right
e2e_wait_cursor 41 12

# A signal ends the program, and the terminal is back in the shell's screen.
kill -TERM "$(e2e_pid)"
e2e_expect_eq "the end by SIGTERM" "$(e2e_wait_exit)" "signal 15"
e2e_expect_eq "alternate screen after SIGTERM" "$(e2e_format '#{alternate_on}')" 0

e2e_done

#!/usr/bin/env bash
# Nothing drawn is lost when the program dies: draw on two pages, kill the program
# (kill -9, then again with the tmux pane killed, which hangs up its terminal), start
# again in the same home and answer Y. Every page must show exactly what it showed
# before, colours included, and Ctrl-Z must still take the last step back.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

declare -A before

# Shows page N and waits until the page selection window has gone.
show_page() {
    e2e_send p
    e2e_wait_for "Enter page number"
    e2e_send "$1"
    e2e_wait_gone "Enter page number"
}

# Keeps what every page shows, with its colours, in before[N] (or compares with it).
capture_pages() {
    local mode=$1 page
    for page in 0 1 2 3; do
        show_page "$page"
        if [ "$mode" = keep ]; then
            before[$page]=$(e2e_capture_looks)
        else
            e2e_expect_eq "page $page after recovery" "$(e2e_capture_looks)" "${before[$page]}"
        fi
    done
}

journals() { ls "$(e2e_home)/.local/state/morvex" 2>/dev/null | grep -c '^session-.*\.journal$'; }

draw_two_pages() {
    e2e_wait_for "Press any key to continue"
    e2e_send Enter
    e2e_wait_gone "Press any key to continue"
    # Page 0: a plot, a coloured plot and a draw-flag trail.
    e2e_send F2 A Space Right F3 1 E F2 B Space F6 Down Right Right Right F6
    e2e_wait_for "BBBB"
    # Page 2: typed text and a plot.
    show_page 2
    e2e_send x
    e2e_type "kept"
    e2e_send Enter Down F2 Z Space
    e2e_wait_for "Z"
    capture_pages keep
    show_page 2
}

recover() {
    e2e_wait_for "Press any key to continue"
    e2e_send Enter
    e2e_wait_for "Recover the unsaved drawing of "
    e2e_wait_for "(pages 0, 2)? (Y/N)"
    e2e_send y
    e2e_wait_gone "Recover the unsaved drawing"
    capture_pages compare
}

# The program ended by kill -9: no chance to do anything on the way out.
e2e_start xterm-256color
draw_two_pages
pid=$(e2e_pid)
kill -9 "$pid"
e2e_wait_until "the program to die" bash -c "! kill -0 $pid 2>/dev/null"
e2e_expect_eq "journals left by the killed program" "$(journals)" 1
e2e_restart xterm-256color
recover
# The last step (the Z on page 2) is undone and shown; a redo brings it back.
show_page 0
e2e_send C-z
e2e_wait_gone "Z"
e2e_wait_for "kept"
e2e_send C-y
e2e_wait_for "Z"

# The pane killed: the program's terminal hangs up under it.
e2e_send C-z C-z
e2e_wait_gone "kept"
pid=$(e2e_pid)
_e2e_tmux kill-pane -t e2e
e2e_wait_until "the program to die" bash -c "! kill -0 $pid 2>/dev/null"
e2e_restart xterm-256color
e2e_wait_for "Press any key to continue"
e2e_send Enter
e2e_wait_for "Recover the unsaved drawing of "
e2e_send y
e2e_wait_gone "Recover the unsaved drawing"
# It opens on page 2, where the last undo was; page 0 kept its drawing.
e2e_wait_gone "kept"
show_page 0
e2e_wait_for "BBBB"
# Its history came along: the two undone steps redo, on page 2.
e2e_send C-y C-y
e2e_wait_for "kept"
e2e_wait_for "Z"

# A quit with unsaved pages leaves no journal to offer as a crash, but keeps the
# drawing, says so after the exit text, and morvex --recover brings it back.
e2e_send q
e2e_wait_for "Are you sure you want to quit"
e2e_send y
e2e_wait_printed "Thank you for using MORVEX"
e2e_wait_printed "the unsaved pages 0, 2 are kept in $(e2e_home)/.local/state/morvex/kept-session-"
e2e_wait_printed "'morvex --recover' brings them back"
e2e_expect_eq "journals after quitting" "$(journals)" 0
e2e_expect_eq "kept drawings after quitting" "$(ls "$(e2e_home)/.local/state/morvex" | grep -c '^kept-session-')" 1
e2e_restart xterm-256color --recover
e2e_wait_for "Press any key to continue"
e2e_send Enter
e2e_wait_for "Kept drawings, newest first"
e2e_wait_for "a  "
e2e_send a
e2e_wait_gone "Kept drawings"
e2e_wait_for "kept"
show_page 0
e2e_wait_for "BBBB"
# Saved, the drawing leaves nothing behind at the next quit.
e2e_send w
show_page 2
e2e_send w
e2e_send q
e2e_wait_for "Are you sure you want to quit"
e2e_send y
e2e_wait_printed "Thank you for using MORVEX"
e2e_expect_eq "files in the state directory" "$(ls "$(e2e_home)/.local/state/morvex" | wc -l)" 0

# Another program cuts the journal to nothing while the drawing goes on: the editor
# goes on too, says where the new journal is, and that one brings the drawing back.
e2e_restart xterm-256color
e2e_wait_for "Press any key to continue"
e2e_send Enter
e2e_wait_gone "Press any key to continue"
e2e_send F2 Q Space Right Space
e2e_wait_for "QQ"
truncate -s 0 "$(e2e_home)"/.local/state/morvex/session-*.journal
e2e_send Right Space
e2e_wait_for "Another program cut the journal short"
e2e_wait_for "/.local/state/morvex/session-"
e2e_send Enter
e2e_wait_gone "Another program cut the journal short"
e2e_send Right Space
e2e_wait_for "QQQQ"
pid=$(e2e_pid)
kill -9 "$pid"
e2e_wait_until "the program to die" bash -c "! kill -0 $pid 2>/dev/null"
e2e_restart xterm-256color
e2e_wait_for "Press any key to continue"
e2e_send Enter
e2e_wait_for "(page 0)? (Y/N)"
e2e_send y
e2e_wait_gone "Recover the unsaved drawing"
e2e_wait_for "QQQQ"
e2e_done

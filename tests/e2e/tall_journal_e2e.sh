#!/usr/bin/env bash
# Nothing drawn on a tall canvas is lost when the program dies: on a piece of 5,000
# rows, plots and a draw-flag trail near its last row and near its first, one step
# undone, then kill -9. Recovered and saved, the file is byte for byte what the same
# keys save in a session that never crashed.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
prepare_art() {
    python3 "$MORVEX_SOURCE_DIR/bench/tall_ansi.py" TALL.ANS 5000
    cp TALL.ANS ORIGINAL.ANS
}
E2E_PREPARE=prepare_art

draw() {
    e2e_wait_for "MORVEX-art"
    # To the last rows of the canvas, a view at a time.
    e2e_send -N 220 C-NPage
    e2e_send F2 Q Space Right Space F6 Up Right Right Right F6
    e2e_wait_for "QQ"
    e2e_send F3 1 E F2 Z Space Left Space
    e2e_wait_for "ZZ"
    e2e_send C-z
    e2e_wait_gone "ZZ"
    # And back to the top, for a step far from the others.
    e2e_send -N 220 C-PPage
    e2e_send F2 W Space Down Space
    e2e_wait_for "W"
}

# save_and_wait: 'w' writes the page back to TALL.ANS.
save_and_wait() {
    e2e_send w
    e2e_wait_until "the page saved" bash -c "! cmp -s '$(e2e_dir)/TALL.ANS' '$(e2e_dir)/ORIGINAL.ANS'"
    e2e_wait_until "the save to end" test -s "$(e2e_dir)/TALL.ANS"
}

# The session that never crashed gives the file to compare with.
e2e_start xterm-256color TALL.ANS
draw
save_and_wait
sleep 0.5
cp "$(e2e_dir)/TALL.ANS" "$E2E_TEST_DIR/expected.ans"

e2e_start xterm-256color TALL.ANS
draw
pid=$(e2e_pid)
kill -9 "$pid"
e2e_wait_until "the program to die" bash -c "! kill -0 $pid 2>/dev/null"
e2e_restart xterm-256color
e2e_wait_for "Press any key to continue"
e2e_send Enter
e2e_wait_for "Recover the unsaved drawing of "
e2e_wait_for "(page 0)? (Y/N)"
e2e_send y
e2e_wait_gone "Recover the unsaved drawing"
e2e_wait_for "W"
save_and_wait
sleep 0.5
e2e_expect_eq "the recovered piece, saved" "$(cmp "$(e2e_dir)/TALL.ANS" "$E2E_TEST_DIR/expected.ans" && echo same)" same
e2e_expect_eq "its size" "$(stat -c %s "$(e2e_dir)/TALL.ANS")" "$(stat -c %s "$E2E_TEST_DIR/expected.ans")"
e2e_done

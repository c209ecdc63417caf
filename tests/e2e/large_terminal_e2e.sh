#!/usr/bin/env bash
# A tall piece (135 rows) in a terminal of 200 x 60: the view shows 59 of its rows
# with the status line below them, the cursor going past the last row scrolls the
# view by one, a plot there shows and marks the page modified, and Ctrl-PgDn moves by
# the 59 rows. Made 80 x 25 again, the terminal shows 25 rows and no status line,
# with the cursor still on the row it was on; an undo takes the plot away.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
art="$MORVEX_SOURCE_DIR/tests/files/art/mkrueger_icy_tools__crates_icy_draw_doc_LO-LES4.ANS"
prepare_art() { cp "$art" LES4.ANS; }
E2E_PREPARE=prepare_art

# expect_row_starts N TEXT: row N (0-based) begins with TEXT.
expect_row_starts() {
    local got
    got=$(e2e_row "$1")
    [ "${got#"$2"}" != "$got" ] || e2e_fail "row $1 is '$got', expected it to begin '$2'"
    E2E_CHECKS=$((E2E_CHECKS + 1))
}

e2e_start xterm-256color LES4.ANS
e2e_wait_for "Eyes, Ears, Mouths"
e2e_expect_eq "status lines at 80 x 25" "$(e2e_capture | grep -c 'LES4.ANS')" 0

e2e_resize 200 60
e2e_wait_for " p0  40,12  80x135  07 "
e2e_expect_eq "rows at 200 x 60" "$(e2e_capture | wc -l)" 60
expect_row_starts 0 "       ───Eyes, Ears, Mouths"
expect_row_starts 58 "  Start with a circle with a little  │   For the female ear"
expect_row_starts 59 " p0  40,12  80x135  07 "
e2e_expect_eq "file on the status line" "$(e2e_row 59 | grep -c '  LES4.ANS (ANSI art)  ')" 1

# Down from row 12 to row 59: one row past the view, which moves down by one.
for _ in $(seq 47); do e2e_send Down; done
e2e_wait_for " p0  40,59  80x135 "
e2e_wait_cursor 40 58
expect_row_starts 0 "                                by Logan"
expect_row_starts 58 "  adjunct at the bottom right/left   │   to make it narrower"
# Shift-F4 plots the character set's full block.
e2e_send S-F4
e2e_wait_for "LES4.ANS (ANSI art) modified"
expect_row_starts 58 "  adjunct at the bottom right/left   │  █to make it narrower"

# Ctrl-PgDn: the cursor and the view 59 rows down.
e2e_send C-NPage
e2e_wait_for " p0  40,118  80x135 "
e2e_wait_cursor 40 58
expect_row_starts 0 "  (depending on what ear you're"
expect_row_starts 58 "  make a colored circle inside the"

# 80 x 25: 25 rows, no status line, the cursor's row at the bottom.
e2e_resize 80 25
e2e_wait_gone "LES4.ANS"
e2e_wait_cursor 40 24
e2e_expect_eq "rows at 80 x 25" "$(e2e_capture | wc -l)" 25
expect_row_starts 24 "  make a colored circle inside the"

# Undone, the plot goes, the cursor is back where it was plotted, and the page is
# its file's again.
e2e_send C-z
e2e_wait_cursor 40 0
expect_row_starts 0 "  adjunct at the bottom right/left   │   to make it narrower"
e2e_resize 200 60
e2e_wait_for " p0  40,59  80x135 "
e2e_wait_cursor 40 0
e2e_expect_eq "modified after the undo" "$(e2e_row 59 | grep -c 'modified')" 0
e2e_done

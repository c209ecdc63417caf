#!/usr/bin/env bash
# Other programs' art in a real terminal: a tall ANSI file (135 rows) loads whole
# onto one page, which the view scrolls through (Ctrl-PgDn moves it by a screen, the
# cursor past its edge scrolls it); named with another file, each keeps its page;
# the information panel shows a file's SAUCE record.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
art="${MORVEX_SOURCE_DIR:-$(dirname "$0")/../..}/tests/files/art"
tall=$(mktemp /tmp/morvex-e2e-XXXXXX.ans)
iced=$(mktemp /tmp/morvex-e2e-XXXXXX.ans)
trap 'rm -f "$tall" "$iced"; e2e_cleanup' EXIT
cp "$art/mkrueger_icy_tools__crates_icy_draw_doc_LO-LES4.ANS" "$tall"
cp "$art/ansilove__examples_burps_bs-ansilove.ans" "$iced"

e2e_start xterm-256color "$tall"
e2e_wait_for "Eyes, Ears, Mouths"
e2e_send C-NPage
e2e_wait_for "Men's lips are always the same"
e2e_send C-PPage
e2e_wait_for "Eyes, Ears, Mouths"
# The cursor going down past the screen's last row takes the view along.
e2e_send 2
e2e_wait_gone "Eyes, Ears, Mouths"

e2e_start xterm-256color "$tall" "$iced"
e2e_wait_for "Eyes, Ears, Mouths"
e2e_send p
e2e_wait_for "Enter page number"
e2e_send 1 Enter
e2e_send i
e2e_wait_for " SAUCE "
e2e_wait_for "Author: burps"
e2e_wait_for "ANSI art, 80 x 23, iCE colours"
e2e_done

#!/usr/bin/env bash
# Other programs' art in a real terminal: a tall ANSI file (135 rows) named alone on
# the command line goes on over pages 1 to 3, with a notice about the rows past them;
# named with another file, its first page comes with a
# notice about the rows left out; the information panel shows a file's SAUCE record.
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
e2e_wait_for "35 rows past the four pages (100 rows) were left"
e2e_send Space
e2e_wait_gone " Notice "
e2e_wait_for "Eyes, Ears, Mouths"
e2e_send p
e2e_wait_for "Enter page number"
e2e_send 1 Enter
e2e_wait_for "Men's lips are always the same"

e2e_start xterm-256color "$tall" "$iced"
e2e_wait_for "rows past the page were left out"
e2e_wait_for "as the only name on the command line"
e2e_send Space
e2e_wait_gone "rows past the page"
e2e_send p
e2e_wait_for "Enter page number"
e2e_send 1 Enter
e2e_send i
e2e_wait_for " SAUCE "
e2e_wait_for "Author: burps"
e2e_wait_for "ANSI art, 80 x 23, iCE colours"
e2e_done

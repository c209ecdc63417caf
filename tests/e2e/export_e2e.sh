#!/usr/bin/env bash
# The export popup in a real terminal: draw, press g, export ANSI art with a title
# (the author comes from the settings file) and UTF-8 ANSI, and read both files with
# programs no one here wrote.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

export_as() {
    e2e_send g
    e2e_wait_for " Export "
    e2e_send "$1"
    e2e_wait_for "File name: $2"
    e2e_send Enter
}

E2E_SETTINGS='author = Ada'
e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_send z
e2e_wait_cursor 40 12
e2e_send F3 1 E F2 '#' Space Right Space Right Space

export_as a MORVEX.ANS
e2e_wait_for "Title:"
e2e_type "Dawn"
e2e_send Enter Enter Enter
e2e_wait_until "MORVEX.ANS written" test -s "$(e2e_dir)/MORVEX.ANS"
e2e_wait_gone "Exporting file"
if command -v ansilove >/dev/null; then
    sauce=$(ansilove -s "$(e2e_dir)/MORVEX.ANS" 2>&1)
    for line in "Title: Dawn" "Author: Ada" "Tinfo1: 80" "Tinfo2: 25"; do
        grep -qF "$line" <<<"$sauce" || e2e_fail "ansilove -s shows no '$line': $sauce"
    done
fi

export_as u MORVEX.UTF8.ANS
e2e_wait_until "MORVEX.UTF8.ANS written" test -s "$(e2e_dir)/MORVEX.UTF8.ANS"
# Row 12 holds the three plots at columns 40, 41 and 42 in bright yellow on blue.
row=$(sed -n 13p "$(e2e_dir)/MORVEX.UTF8.ANS" | sed 's/\x1b\[[0-9;]*m//g')
e2e_expect_eq "row 12 of the UTF-8 export" "$row" "$(printf '%40s###' '')"
grep -qF $'\e[0;93;44m###' "$(e2e_dir)/MORVEX.UTF8.ANS" || e2e_fail "no bright yellow (93) on blue"
e2e_done

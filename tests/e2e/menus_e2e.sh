#!/usr/bin/env bash
# Every entry of the menu tree, once each, in a real terminal: Escape opens the
# main menu, each submenu is entered by its letter, each entry does its work (on the
# bare page for the commands that draw, over the menus for the dialogs), and the
# menus come back after it. The last entry quits.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# Escape is sent alone and its effect awaited, so that it never runs into the next
# key as the start of an escape sequence.
escape_until_gone() {
    e2e_send Escape
    e2e_wait_gone "$1"
}
open_menus() {
    e2e_send Escape
    e2e_wait_for "ESC. Exit menu system"
}
# Characters [from, from + count) of a screen row.
row_part() {
    local row
    row=$(e2e_row "$1")
    echo "${row:$2:$3}"
}

e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_send z
e2e_wait_cursor 40 12
open_menus
e2e_expect_row 7 '                      ╔═══ User friendly menu system ═══╗'
e2e_expect_row 9 '                      ║  D. Drawing tools               ║'
e2e_expect_row 14 '                      ║  ESC. Exit menu system          ║'

# Drawing tools: C picks '@', T types "hi" on the bare page, P plots '@' after it.
e2e_send d
e2e_wait_for "P. Plot a point"
e2e_send C
e2e_wait_for "Symbol selection"
e2e_type "@"
e2e_wait_gone "Symbol selection"
e2e_send T
e2e_wait_gone "P. Plot a point"
e2e_type "hi"
e2e_send Enter
e2e_wait_for "P. Plot a point"
e2e_send P
e2e_send B
e2e_wait_for "Please select one or escape to exit"
escape_until_gone "Please select one or escape to exit"
e2e_send S
e2e_wait_for "MORVEX Symbol toolbox"
escape_until_gone "MORVEX Symbol toolbox"
escape_until_gone "P. Plot a point"
escape_until_gone "ESC. Exit menu system"
e2e_expect_eq "typed and plotted" "$(row_part 12 40 3)" "hi@"

# Colouring tools.
open_menus
e2e_send c
e2e_wait_for "F. Flashing toggle"
e2e_send T
e2e_wait_for "Erase: <Off>"
escape_until_gone "Erase: <Off>"
e2e_send C
e2e_wait_for "Bright F.<Off>"
escape_until_gone "Bright F.<Off>"
e2e_send F
e2e_wait_for "Flashing is now off"
e2e_send z
e2e_wait_gone "Flashing is now off"
escape_until_gone "F. Flashing toggle"

# Filing tools: the file name stays, Normal format, save, load it back.
e2e_send f
e2e_wait_for "E. Enter filename"
e2e_send E
e2e_wait_for "F2 : Change directory"
escape_until_gone "F2 : Change directory"
e2e_send C
e2e_wait_for "Select format:"
e2e_send n
e2e_wait_gone "Select format:"
e2e_send S
e2e_wait_until "MORVEX.SCN saved" test -f "$(e2e_dir)/MORVEX.SCN"
e2e_wait_for "E. Enter filename"
e2e_expect_eq "saved size" "$(stat -c %s "$(e2e_dir)/MORVEX.SCN")" 4000
e2e_expect_eq "saved cell at row 12, column 40" "$(head -c 2001 "$(e2e_dir)/MORVEX.SCN" | tail -c 1)" "h"
e2e_send L
e2e_send Escape  # queued behind the load, which reads no keys
e2e_wait_gone "E. Enter filename"

# Screen handling: information, fill, restore, 40 columns, page 1.
e2e_send s
e2e_wait_for "S. Screen mode"
e2e_send I
e2e_wait_for "Current X cursor position: 42"
e2e_send z
e2e_wait_gone "Current X cursor position"
e2e_send C
e2e_wait_for "@@@@@@@@@@@@@@@@@@@@"
e2e_send R
e2e_wait_gone "@@@@@@@@@@@@@@@@@@@@"
e2e_send S
e2e_send P
e2e_wait_for "Enter page number (0-3) :"
e2e_send 1
e2e_wait_gone "Enter page number"
escape_until_gone "S. Screen mode"
escape_until_gone "ESC. Exit menu system"
# 40 columns: the cursor's cell 39 is terminal columns 78 and 79.
e2e_wait_cursor 78 12

# Others: help with its viewer, find and replace, the header editor, optimize, and
# the quit question answered no.
open_menus
e2e_send o
e2e_wait_for "H. Header editor"
e2e_send F1
e2e_wait_for "Press H for furthur help"
e2e_send H
e2e_wait_for "MORVEX  HELP"
e2e_send PgDn
e2e_wait_for "1  MOVING THE CURSOR"
escape_until_gone "1  MOVING THE CURSOR"
e2e_send F
e2e_wait_for "Symbol to find"
e2e_type "a"
e2e_wait_for "Enter colour to find"
e2e_send Escape
e2e_wait_for "Replace with"
e2e_type "b"
e2e_wait_for "Enter colour to replace"
escape_until_gone "Enter colour to replace"
e2e_wait_for "H. Header editor"
e2e_send H
e2e_wait_gone "H. Header editor"
e2e_send F1
e2e_wait_for "Header editor help screen"
e2e_send z
e2e_wait_gone "Header editor help screen"
e2e_send q
e2e_wait_for "H. Header editor"
e2e_send O
e2e_wait_for "ESC none"
escape_until_gone "ESC none"
e2e_send Q
e2e_wait_for "Are you sure you want to quit (Y/N) :"
e2e_send n
e2e_wait_gone "Are you sure you want to quit"
e2e_wait_for "H. Header editor"
escape_until_gone "H. Header editor"
escape_until_gone "ESC. Exit menu system"
e2e_wait_cursor 78 12

# The last entry: quit from the menus.
open_menus
e2e_send o
e2e_wait_for "Q. Quit program"
e2e_send q
e2e_wait_for "Are you sure you want to quit (Y/N) :"
e2e_send y
e2e_expect_eq "exit status" "$(e2e_wait_exit)" 0
e2e_wait_printed "Thank you for using MORVEX"

e2e_done

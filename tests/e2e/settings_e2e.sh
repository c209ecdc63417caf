#!/usr/bin/env bash
# The settings file as the program reads it from its private home: mouse reporting
# follows the file and --no-mouse, and a bad line is a warning naming the line while
# the editor starts as usual.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

# mouse_flag SETTINGS [ARGS...]: whether the terminal was asked for mouse reports.
# It runs in a command substitution's subshell, so it stops its own server: the
# caller never learns the socket and could not.
mouse_flag() {
    local flag
    E2E_SETTINGS=$1
    shift
    e2e_start xterm-256color "$@"
    e2e_wait_for "M O R V E X"
    flag=$(e2e_format '#{mouse_any_flag}')
    e2e_stop
    echo "$flag"
}
e2e_expect_eq "mouse with no settings" "$(mouse_flag "")" 1
e2e_expect_eq "mouse with --no-mouse" "$(mouse_flag "" --no-mouse)" 0
e2e_expect_eq "mouse = off" "$(mouse_flag "# mine"$'\n'"mouse = off")" 0
e2e_expect_eq "mouse = on, --no-mouse" "$(mouse_flag "mouse = on" --no-mouse)" 0

E2E_SETTINGS=$'author = Me\nmouse = sideways\nshade = 3'
e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_expect_eq "mouse after a bad value" "$(e2e_format '#{mouse_any_flag}')" 1
e2e_send z q
e2e_wait_for "Are you sure you want to quit (Y/N) :"
e2e_send y
e2e_expect_eq "status" "$(e2e_wait_exit)" 0
e2e_wait_printed "morvex.conf:2: mouse = sideways: not on or off (default kept)"
e2e_wait_printed "morvex.conf:3: unknown key 'shade'"
e2e_done

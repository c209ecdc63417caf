#!/usr/bin/env bash
# The command line before and around the editor: help and version on stdout with
# status 0, an unknown option or an over-long name refused with status 2, "--" ending
# the options, no terminal refused with status 1, and a fifth name reported after
# the terminal is given back.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"; e2e_stop' EXIT

# run EXPECTED_STATUS ARGS...: runs without a terminal, output kept in $out and $err.
run() {
    local expected=$1
    shift
    e2e_run "$@" >"$out" 2>"$err" </dev/null
    e2e_expect_eq "status of morvex $*" "$?" "$expected"
}
expect_in() { grep -qF -- "$2" "$1" || e2e_fail "no '$2' in $(basename "$1"): $(cat "$1")"; }
expect_empty() { [ ! -s "$1" ] || e2e_fail "$(basename "$1") should be empty: $(cat "$1")"; }

for help in --help -h; do
    run 0 "$help"
    expect_in "$out" "Usage: morvex"
    expect_in "$out" "help.txt"
    expect_in "$out" "Esc"
    expect_empty "$err"
done
# Options are read before names, and the first of help, version or a fault decides.
run 0 picture.scn --help
expect_in "$out" "Usage: morvex"

run 0 --version
expect_in "$out" "MORVEX "
expect_empty "$err"

# A help that could not be written is not a success.
e2e_run --version >/dev/full 2>"$err" </dev/null
e2e_expect_eq "status of --version into a full disk" "$?" 1

for bad in --bogus -x; do
    run 2 "$bad"
    expect_in "$err" "unknown option '$bad'"
    expect_in "$err" "Usage: morvex"
    expect_empty "$out"
done

run 2 "$(printf 'x%.0s' $(seq 81))"
expect_in "$err" "longer than 80 characters"
expect_empty "$out"

# Standard input or output that is not a terminal, or a terminal that cannot draw.
run 1 picture.scn
expect_in "$err" "MORVEX needs a terminal"
e2e_run -- -x >"$out" 2>"$err" </dev/null
e2e_expect_eq "status without a terminal after --" "$?" 1
e2e_start dumb
e2e_expect_eq "status under TERM=dumb" "$(e2e_wait_exit)" 1
e2e_wait_printed "MORVEX needs a terminal"

# "--" makes -x a file name: it is loaded into page 0.
make_dash_file() { python3 -c 'import sys; sys.stdout.buffer.write(b"".join(bytes([c, 0x1E]) for c in b"DASHED".ljust(2000)))' >-x; }
E2E_PREPARE=make_dash_file
e2e_start xterm-256color -- -x
e2e_wait_for "DASHED"
E2E_PREPARE=

# A fifth name is ignored, and said so once the terminal is given back.
make_four_files() {
    for name in a b c d; do
        python3 -c 'import sys; sys.stdout.buffer.write(b"".join(bytes([c, 7]) for c in sys.argv[1].encode().ljust(2000)))' "PAGE-$name" >"$name.scn"
    done
}
E2E_PREPARE=make_four_files
e2e_start xterm-256color a.scn b.scn c.scn d.scn e.scn f.scn
E2E_PREPARE=
e2e_wait_for "PAGE-a"
e2e_send q
e2e_wait_for "Are you sure you want to quit (Y/N) :"
e2e_send y
e2e_expect_eq "status after quitting" "$(e2e_wait_exit)" 0
e2e_wait_printed "ignored e.scn, f.scn"
e2e_done

#!/usr/bin/env bash
# The command line before and around the editor: help and version on stdout with
# status 0, an unknown option (named on one line) or an over-long name refused with
# status 2, "--" ending the options, no terminal refused with status 1, and a fifth
# name reported after the terminal is given back.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

for help in --help -h; do
    e2e_run_status 0 "$help"
    e2e_expect_in "$E2E_OUT" "Usage: morvex"
    e2e_expect_in "$E2E_OUT" "help.txt"
    e2e_expect_in "$E2E_OUT" "Esc"
    e2e_expect_empty "$E2E_ERR"
done
# Options are read before names, and the first of help, version or a fault decides.
e2e_run_status 0 picture.scn --help
e2e_expect_in "$E2E_OUT" "Usage: morvex"

e2e_run_status 0 --version
e2e_expect_in "$E2E_OUT" "MORVEX "
e2e_expect_empty "$E2E_ERR"

# A help that could not be written is not a success.
e2e_run --version >/dev/full 2>"$E2E_ERR" </dev/null
e2e_expect_eq "status of --version into a full disk" "$?" 1

# A bad option: one line naming it and one pointing to --help, nothing on stdout.
for bad in --bogus -x; do
    e2e_run_status 2 "$bad"
    e2e_expect_eq "standard error of $bad" "$(cat "$E2E_ERR")" "morvex: unknown option '$bad'
Try 'morvex --help' for more."
    e2e_expect_empty "$E2E_OUT"
done

e2e_run_status 2 "$(printf 'x%.0s' $(seq 81))"
e2e_expect_in "$E2E_ERR" "longer than 80 characters"
e2e_expect_empty "$E2E_OUT"

# Standard input or output that is not a terminal, or a terminal that cannot draw.
e2e_run_status 1 picture.scn
e2e_expect_in "$E2E_ERR" "MORVEX needs a terminal"
e2e_run -- -x >"$E2E_OUT" 2>"$E2E_ERR" </dev/null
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

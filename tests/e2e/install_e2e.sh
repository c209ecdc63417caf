#!/usr/bin/env bash
# An installed MORVEX: cmake --install puts the program in bin/, help.txt in
# share/morvex/ and the manual in share/man/man1/, and the installed program, started
# where there is no help.txt, finds its help in ../share/morvex/.
set -u
source "$(dirname "$0")/lib.sh"
build=$(dirname "$(realpath "$1")")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/morvex-install.XXXXXX")
trap 'rm -rf "$prefix"; e2e_cleanup' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || e2e_fail "cmake --install failed"
for file in bin/morvex share/morvex/help.txt share/man/man1/morvex.1; do
    [ -f "$prefix/$file" ] || e2e_fail "not installed: $file"
done
[ -e "$prefix/bin/help.txt" ] && e2e_fail "help.txt installed beside the program in bin/"

e2e_init "$prefix/bin/morvex"
e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_send z F1
e2e_wait_for "Symbol"
e2e_send h
e2e_wait_for "MORVEX  HELP"
e2e_done

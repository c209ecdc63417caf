#!/usr/bin/env bash
# A file name longer than a page's 80-character name is refused before the terminal
# is taken: a message on standard error, nothing on standard output, status 2.
set -u
morvex=$1
long=$(printf 'x%.0s' $(seq 81))
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$morvex" "$long" >"$out" 2>"$err" </dev/null
status=$?
fail() { echo "FAIL: $*"; exit 1; }
[ "$status" -eq 2 ] || fail "status $status, expected 2"
[ -s "$out" ] && fail "unexpected output on stdout: $(cat "$out")"
grep -q "longer than 80 characters" "$err" || fail "no message on stderr: $(cat "$err")"
echo "ok"

#!/usr/bin/env bash
# `morvex --export` converts without a terminal: every format from a Normal file, one
# message per failed file with status 1 (a missing file, an unwritable output, a bad
# format), -o - into a pipe, - for standard input, art that keeps its SAUCE record, and
# a hundred files in one run.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
# The pages and what they convert to, kept across runs.
files=$E2E_TEST_DIR/files
mkdir "$files"

expect_lines() { e2e_expect_eq "lines of $(basename "$1")" "$(wc -l <"$1")" "$2"; }
# starts FILE BYTES: the file begins with the bytes (given as printf escapes).
starts() { [ "$(head -c "$(printf "$2" | wc -c)" "$1" | od -An -tx1)" = "$(printf "$2" | od -An -tx1)" ] ||
    e2e_fail "$1 does not start with $2"; }

# A Normal page: 4000 bytes of every character and attribute.
/usr/bin/python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 + i // 2000) % 256 for i in range(4000)))' \
    >"$files/PAGE.SCN"

for format in utf8 ans xb bin png; do
    e2e_run_status 0 --export "$format" "$files/PAGE.SCN"
    e2e_expect_empty "$E2E_ERR"
    e2e_expect_empty "$E2E_OUT"
done
starts "$files/PAGE.UTF8.ANS" '\033[0;'
starts "$files/PAGE.XB" 'XBIN\032'
starts "$files/PAGE.PNG" '\211PNG'
e2e_expect_eq "binary text size" "$(wc -c <"$files/PAGE.BIN")" $((4000 + 1 + 128))
cmp -s -n 4000 "$files/PAGE.SCN" "$files/PAGE.BIN" || e2e_fail "the binary text is not the Normal cells"

# Guess reads the exports back: XBin and UTF-8 ANSI to binary text give the cells again.
e2e_run_status 0 --export bin -o "$files/BACK.BIN" "$files/PAGE.XB"
cmp -s -n 4000 "$files/PAGE.SCN" "$files/BACK.BIN" || e2e_fail "XBin did not read back to the page"
e2e_run_status 0 --export bin -o "$files/BACK.BIN" --from xbin "$files/PAGE.XB"
cmp -s -n 4000 "$files/PAGE.SCN" "$files/BACK.BIN" || e2e_fail "--from xbin did not read the page"
e2e_run_status 1 --export bin --from gif "$files/PAGE.XB"
e2e_expect_in "$E2E_ERR" "unknown layout 'gif'"

# Art with a record converts with that record: ansilove reads the same fields from
# the conversion (flags 13h, font "IBM VGA", 23 rows) and only the file size differs.
art="${MORVEX_SOURCE_DIR:-$(dirname "$0")/../..}/tests/files/art/ansilove__examples_burps_bs-ansilove.ans"
e2e_run_status 0 --export ans -o "$files/BURPS.ANS" "$art"
sauce_of() { ansilove -s "$1" 2>&1 | grep -v -e '^Processed' -e '^$'; }
e2e_expect_eq "ansilove -s of the conversion" "$(sauce_of "$files/BURPS.ANS")" "$(sauce_of "$art")"
sauce_of "$art" | grep -qx "Flags: 0b00010011" || e2e_fail "ansilove -s reads other flags from $art"
record_but_size() { tail -c 128 "$1" | od -An -tx1 -v | tr -s ' \n' ' ' | cut -d' ' -f2-91,96-; }
e2e_expect_eq "record but its size" "$(record_but_size "$files/BURPS.ANS")" "$(record_but_size "$art")"

# -o - into a pipe gives the same bytes as the file.
e2e_run --export utf8 -o - "$files/PAGE.SCN" 2>"$E2E_ERR" </dev/null | cat >"$E2E_OUT"
e2e_expect_eq "status into a pipe" "${PIPESTATUS[0]}" 0
cmp -s "$E2E_OUT" "$files/PAGE.UTF8.ANS" || e2e_fail "-o - differs from the file"
e2e_expect_empty "$E2E_ERR"

# A FILE of - is standard input: converted to standard output unless -o names a file,
# with --from or the layout guess, and read no further than a file would be.
e2e_run --export bin - <"$files/PAGE.SCN" >"$E2E_OUT" 2>"$E2E_ERR"
e2e_expect_eq "status from standard input" "$?" 0
cmp -s "$E2E_OUT" "$files/PAGE.BIN" || e2e_fail "standard input converted to other bytes than the file"
e2e_expect_empty "$E2E_ERR"
e2e_run --export ans --from xbin -o "$files/FROM-IN.ANS" - <"$files/PAGE.XB" >"$E2E_OUT" 2>"$E2E_ERR"
e2e_expect_eq "status from standard input with -o" "$?" 0
e2e_expect_empty "$E2E_OUT"
cmp -s "$files/FROM-IN.ANS" "$files/PAGE.ANS" || e2e_fail "--from xbin on standard input differs from the file"
e2e_run --export ans --from normal - <"$files/PAGE.XB" >"$E2E_OUT" 2>"$E2E_ERR"
e2e_expect_eq "status of a bad standard input" "$?" 1
e2e_expect_in "$E2E_ERR" "morvex: standard input: not a Normal screen file"
e2e_run_status 1 --export ans - -
e2e_expect_in "$E2E_ERR" "can be read only once"
yes | e2e_run --export utf8 - >"$E2E_OUT" 2>"$E2E_ERR"
e2e_expect_eq "status of an endless standard input" "${PIPESTATUS[1]}" 0
e2e_expect_eq "rows kept of an endless standard input" "$(wc -l <"$E2E_OUT")" 20000
e2e_expect_in "$E2E_ERR" "morvex: standard input: only the first 16 MiB were read"

# A missing file fails alone: the others still convert, one message names it.
rm -f "$files/PAGE.ANS"
e2e_run_status 1 --export ans "$files/MISSING.SCN" "$files/PAGE.SCN"
e2e_expect_in "$E2E_ERR" "morvex: $files/MISSING.SCN: No such file or directory"
expect_lines "$E2E_ERR" 1
[ -s "$files/PAGE.ANS" ] || e2e_fail "the good file was not converted"

# Bytes that no layout fits: the message names the layouts tried.
printf '\001\002\003\004\005' >"$files/JUNK.DAT"
e2e_run_status 1 --export bin "$files/JUNK.DAT"
e2e_expect_in "$E2E_ERR" "morvex: $files/JUNK.DAT: not a layout MORVEX can read (tried Normal, Compressed, Character, ANSI colour, ANSI art, XBin, BIN, UTF-8 ANSI, Artworx ADF, iCE Draw, PCBoard, Avatar, TundraDraw)"

# An output that cannot be written: the message names the file, nothing is left.
e2e_run_status 1 --export ans -o "$files/PAGE.SCN/out.ans" "$files/PAGE.SCN"
e2e_expect_in "$E2E_ERR" "$files/PAGE.SCN/out.ans: Not a directory"
expect_lines "$E2E_ERR" 1
# An output that would replace its own input is refused.
cp "$files/PAGE.BIN" "$files/OLD.BIN"
e2e_run_status 1 --export bin "$files/PAGE.BIN"
e2e_expect_in "$E2E_ERR" "would replace the file itself"
cmp -s "$files/PAGE.BIN" "$files/OLD.BIN" || e2e_fail "the input was changed"

# A write past the file size limit fails as a full disk does: status 1, the message,
# the old output kept and no new file left beside it.
echo old >"$files/LIMIT.ANS"
(ulimit -f 1 && e2e_run --export utf8 -o "$files/LIMIT.ANS" "$files/PAGE.SCN" >"$E2E_OUT" 2>"$E2E_ERR" </dev/null)
e2e_expect_eq "status past the file size limit" "$?" 1
e2e_expect_in "$E2E_ERR" "$files/LIMIT.ANS: File too large"
e2e_expect_eq "the output past the limit" "$(cat "$files/LIMIT.ANS")" old
e2e_expect_eq "new files left" "$(ls -A "$files" | grep -c '^\.')" 0

# Bad formats and options.
e2e_run_status 1 --export gif "$files/PAGE.SCN"
e2e_expect_in "$E2E_ERR" "unknown export format 'gif': utf8, ans, xb, bin or png"
e2e_run_status 1 --export png --bits 10 "$files/PAGE.SCN"
e2e_expect_in "$E2E_ERR" "--bits takes 8 or 9"
e2e_run_status 1 --export ans
e2e_expect_in "$E2E_ERR" "--export needs at least one FILE"
e2e_run_status 1 --export ans -o one.ans "$files/PAGE.SCN" "$files/PAGE.SCN"
e2e_expect_in "$E2E_ERR" "-o names one file"
e2e_run_status 2 -o x.ans "$files/PAGE.SCN"
e2e_expect_in "$E2E_ERR" "go with --export FORMAT"
e2e_run_status 1 --export ans --ansi-colours 38:2 "$files/PAGE.SCN"
e2e_expect_in "$E2E_ERR" "--ansi-colours takes t or 38;2, not '38:2'"
e2e_run_status 2 --ansi-colours t "$files/PAGE.SCN"
e2e_expect_in "$E2E_ERR" "--ansi-colours goes with --export ans"
# A page of the 16 alone is the same ANSI art in either form.
e2e_run_status 0 --export ans --ansi-colours='38;2' -o "$files/FORM.ANS" "$files/PAGE.SCN"
cmp -s "$files/PAGE.ANS" "$files/FORM.ANS" || e2e_fail "--ansi-colours changed a page of the 16"

# A hundred files in one run.
mkdir "$files/many"
for i in $(seq 100); do cp "$files/PAGE.SCN" "$files/many/P$i.SCN"; done
e2e_run_status 0 --export xb "$files"/many/*.SCN
e2e_expect_empty "$E2E_ERR"
e2e_expect_eq "XBin files made" "$(ls "$files/many" | grep -c '\.XB$')" 100

e2e_done

#!/usr/bin/env bash
# Every real art file (../shared/art beside the checkout, when it is there, and
# tests/files/art) converted with `morvex --export png` and compared with ansilove's
# picture of the same file, cell by cell over the rows both hold. A file matches
# unless the table below names it with the cells that differ and why. Without
# ansilove or python3-pil there is nothing to compare with, and the test says so.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
source_dir=${MORVEX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
if ! command -v ansilove >/dev/null || ! /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
    echo "ansilove or python3-pil is not installed: nothing to compare with"
    e2e_done
    exit 0
fi

# Cells that differ, for the files where MORVEX and ansilove part ways.
declare -A known=(
    # ansilove does not know SGR 90-107, 38;5 and 38;2, and shows OSC strings as text.
    ["PhMajerus_ANSI-art__Sonic_Green_Hill_Zone_(256_colors).ans"]=2535
    ["PhMajerus_ANSI-art__Super_Mario_castle_(wide).ans"]=860
    # (MORVEX draws the 24-bit colours; ansilove knows only the 16.)
    ["PhMajerus_ANSI-art__TestPattern_24-bit.ans"]=2290
)

out=$E2E_TEST_DIR/png
mkdir -p "$out"
compared=0
for dir in "$source_dir/../shared/art" "$source_dir/tests/files/art"; do
    [ -d "$dir" ] || { echo "no $dir: its files are skipped"; continue; }
    for file in "$dir"/*; do
        name=$(basename "$file")
        case "${name,,}" in
            *.md | *.tsv | *.py | .gitattributes) continue ;;
            # ansilove reads neither UTF-8 nor Avatar.
            *.utf8.ans | *.avt) continue ;;
        esac
        extra=()
        [[ "${name,,}" == *.bin ]] && extra=(-c 80)
        e2e_run_status 0 --export png -o "$out/morvex.png" "$file"
        ansilove -q "${extra[@]}" -o "$out/ansilove.png" "$file" >/dev/null 2>&1 ||
            e2e_fail "ansilove could not render $name"
        different=$(/usr/bin/python3 "$source_dir/tests/files/png_cells_compare.py" "$out/ansilove.png" \
            "$out/morvex.png" | sed -n 's/^different //p')
        e2e_expect_eq "cells of $name that differ from ansilove" "$different" "${known[$name]:-0}"
        compared=$((compared + 1))
    done
done
[ "$compared" -gt 0 ] || e2e_fail "no art file was compared"
e2e_done

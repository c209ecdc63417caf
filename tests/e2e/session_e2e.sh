#!/usr/bin/env bash
# A working session in a real terminal: draw on all four pages (plots, the draw flag,
# typing, box lines, a bits-and-bobs box, a fill, half blocks), save each page in
# another format, quit, start again with the four files on the command line, and
# compare every page with what it showed before it was saved: the text on the
# screen, and every cell byte through a Normal copy saved in each session.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

declare -A shown_text

# Names the page's file and format and saves it.
save_page_as() {
    local name=$1 format_key=$2
    e2e_send F4
    e2e_wait_for "Enter new filename"
    e2e_type "$name"
    e2e_send Enter
    e2e_wait_gone "Enter new filename"
    e2e_send f
    e2e_wait_for "Select format:"
    e2e_send "$format_key"
    e2e_wait_gone "Select format:"
    e2e_send w
    e2e_wait_until "${name^^} saved" test -f "$(e2e_dir)/${name^^}"
    e2e_wait_gone "Saving file"
}

# Saves the page in its format, keeps the screen it shows, and saves a Normal copy.
save_and_keep() {
    local page=$1
    save_page_as "$2" "$3"
    shown_text[$page]=$(e2e_capture)
    save_page_as "ref$page.scn" n
}

choose_page() {
    e2e_send p
    e2e_wait_for "Enter page number (0-3) :"
    e2e_send "$1"
    e2e_wait_gone "Enter page number"
}

colour() { e2e_send F3 "${1:0:1}" "${1:1:1}"; }
symbol() {
    e2e_send F2
    e2e_type "$1"
}
typed() {
    e2e_send x
    e2e_type "$1"
    e2e_send Enter
}
toolbox() {
    e2e_send t
    e2e_wait_for "MORVEX Symbol toolbox"
    e2e_send "$1"
    e2e_wait_gone "MORVEX Symbol toolbox"
}

e2e_start xterm-256color
e2e_wait_for "M O R V E X"
e2e_send z
e2e_wait_cursor 40 12

# Page 0, Normal: yellow-on-blue plots, a dragged line, text, box lines and a box.
colour 1E
symbol "#"
e2e_send Space F6 Right Right Right Right Right F6
typed "Hello"
toolbox F1
e2e_send 8 F6 Down Down Down Right Right Right Right Down Down F6
toolbox F5
e2e_send b
e2e_wait_for "Please select one or escape to exit"
e2e_send B
e2e_wait_gone "Please select one or escape to exit"
e2e_send b 7 Right Right Down b
e2e_wait_for "Hello"
save_and_keep 0 pic0.scn n

# Page 1, Compressed: a filled page with a line of text in another colour.
choose_page 1
symbol "o"
colour 2A
e2e_send "*"
colour 4F
e2e_send 9
typed "Page one, packed"
save_and_keep 1 pic1.scn c

# Page 2, Character: text only.
choose_page 2
colour 07
e2e_send 7
typed "Characters only: no colours"
e2e_send 1
symbol "X"
e2e_send Space
save_and_keep 2 pic2.txt t

# Page 3, ANSI colour: coloured words and a column of half blocks.
choose_page 3
colour 0C
typed "Red "
colour 1F
typed "white on blue"
toolbox "~"
colour 0E
e2e_send F6 Down Down Down F6
toolbox "\\"
save_and_keep 3 pic3.ans a

e2e_send q
e2e_wait_for "Are you sure you want to quit (Y/N) :"
e2e_send y
e2e_expect_eq "exit status" "$(e2e_wait_exit)" 0

dir=$(e2e_dir)
e2e_expect_eq "Normal file size" "$(stat -c %s "$dir/PIC0.SCN")" 4000
e2e_expect_eq "Character file size" "$(stat -c %s "$dir/PIC2.TXT")" 1999
e2e_expect_eq "ANSI file start" "$(head -c 4 "$dir/PIC3.ANS" | od -An -c | tr -d ' ')" '033[0;'
# Each start gets a fresh directory, so the files move to one of their own.
kept=$(mktemp -d "${TMPDIR:-/tmp}/morvex-e2e-files.XXXXXX")
trap 'rm -rf "$kept"; e2e_cleanup' EXIT
cp "$dir"/PIC* "$dir"/REF* "$kept"/

# The characters of a Normal file's cells, one per line, without the last cell.
characters() { od -An -v -tu1 -w2 "$1" | awk '{ print $1 }' | head -n 1999; }

# Start again with the four files: each page shows the text it showed when it was
# saved, and a Normal copy of it holds the same cells as the copy of the first
# session. The Character page has its characters back, in the current colour.
same_text() { [ "$(e2e_capture)" = "${shown_text[$1]}" ]; }
e2e_start xterm-256color "$kept/PIC0.SCN" "$kept/PIC1.SCN" "$kept/PIC2.TXT" "$kept/PIC3.ANS"
e2e_wait_until "page 0 as it was saved" same_text 0
for page in 0 1 2 3; do
    [ "$page" = 0 ] || choose_page "$page"
    e2e_wait_until "page $page as it was saved" same_text "$page"
    # The page's format was guessed from its file.
    e2e_send F1
    e2e_wait_for "File format : $(echo Normal Compressed Character "ANSI colour" | cut -d' ' -f$((page + 1)))"
    e2e_send z
    e2e_wait_gone "File format"
    save_page_as "chk$page.scn" n
    check="$(e2e_dir)/CHK$page.SCN"
    case $page in
    2) e2e_expect_eq "characters of page 2" "$(characters "$check")" "$(characters "$kept/REF2.SCN")" ;;
    3)
        # An ANSI colour file leaves out the last cell, which loads as a space in 07h.
        cmp -s -n 3998 "$check" "$kept/REF3.SCN" || e2e_fail "page 3 differs from the first session"
        e2e_expect_eq "last cell of page 3" "$(tail -c 2 "$check" | od -An -tx1 | tr -d ' ')" 2007
        ;;
    *) cmp -s "$check" "$kept/REF$page.SCN" || e2e_fail "page $page differs from the first session" ;;
    esac
    E2E_CHECKS=$((E2E_CHECKS + 1))
done

e2e_send q
e2e_wait_for "Are you sure you want to quit (Y/N) :"
e2e_send y
e2e_expect_eq "exit status after the second session" "$(e2e_wait_exit)" 0
e2e_done

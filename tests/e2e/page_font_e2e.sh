#!/usr/bin/env bash
# A page's font in a real terminal: art whose SAUCE record names an Amiga font shows
# its letters as ISO 8859-1's, while a window over it keeps CP437's frame; a file
# with a font of its own says on the status line that CP437 stands in for it.
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
art="${MORVEX_SOURCE_DIR:-$(dirname "$0")/../..}/tests/files/art"
amiga=$(mktemp /tmp/morvex-e2e-XXXXXX.ans)
own=$(mktemp /tmp/morvex-e2e-XXXXXX.xb)
trap 'rm -f "$amiga" "$own"; e2e_cleanup' EXIT
cp "$art/ansilove__tests_bs-alove.xb" "$own"  # an XBin with its own font
# Two lines of Latin-1 text and a SAUCE record naming "Amiga Topaz 1+".
python3 - "$amiga" <<'EOF'
import struct, sys
body = b"Caf\xe9 cr\xe8me \xa9 1992\r\n"
record = (b"SAUCE00" + b"".ljust(35) + b"".ljust(20) + b"".ljust(20) + b"19920101" +
          struct.pack("<I", len(body)) + bytes([1, 1]) + struct.pack("<HHHH", 80, 1, 0, 0) +
          bytes([0, 0]) + b"Amiga Topaz 1+".ljust(22, b"\0"))
open(sys.argv[1], "wb").write(body + b"\x1a" + record)
EOF

e2e_start xterm-256color "$amiga"
e2e_wait_for "Café crème © 1992"
e2e_send F1
e2e_wait_for "MORVEX help"
e2e_wait_for "╔═"
e2e_send Escape
e2e_wait_gone "MORVEX help"
e2e_resize 80 26
e2e_wait_for "(ANSI art)"
e2e_expect_eq "no CP437 note for an Amiga font" "$(e2e_capture | grep -c 'font shown as CP437')" 0

e2e_start xterm-256color "$own"
e2e_resize 80 26
e2e_wait_for "font shown as CP437"
e2e_done

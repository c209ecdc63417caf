#!/usr/bin/env bash
# Files that are not what they seem, in a real terminal: a FIFO on the command line
# and as a save target is refused at once with an error box (never waited on), and
# a SIGTERM while a save on a full file system asks "Retry or Abort" removes the
# save's unfinished new file and keeps the old one. The full file system is a tiny
# tmpfs, so that part runs only where mounting is allowed (root in a container
# usually is).
set -u
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# A FIFO with no writer, named on the command line, then as the target of a save.
E2E_PREPARE="mkfifo FIFO.SCN MYNULL" e2e_start xterm-256color FIFO.SCN
e2e_wait_for "Not a regular file"
e2e_send x
e2e_wait_gone "MORVEX error"
e2e_send F4
e2e_wait_for "Enter new filename"
e2e_type "MYNULL"
e2e_send Enter
e2e_wait_gone "Enter new filename"
e2e_send w
e2e_wait_for "Not a regular file"
e2e_send x
e2e_wait_gone "MORVEX error"
e2e_expect_eq "MYNULL is still a FIFO" "$(test -p "$(e2e_dir)/MYNULL" && echo fifo)" fifo
e2e_expect_eq "nothing new beside it" "$(ls -A "$(e2e_dir)" | tr '\n' ' ')" "FIFO.SCN MYNULL "
e2e_send q y
e2e_expect_eq "exit status" "$(e2e_wait_exit)" 0

# A save that meets a full file system, killed at its question.
prepare=$(mktemp "${TMPDIR:-/tmp}/morvex-e2e-prepare.XXXXXX")
trap 'umount "$(e2e_dir)/tiny" 2>/dev/null; rm -f "$prepare"; e2e_cleanup' EXIT
cat >"$prepare" <<'SCRIPT'
mkdir tiny && mount -t tmpfs -o size=8k tmpfs tiny || exit 0
head -c 4096 /dev/zero >tiny/FILLER
printf 'old picture' >tiny/PIC.SCN
SCRIPT
E2E_PREPARE="bash $prepare" e2e_start xterm-256color tiny/PIC.SCN
if mountpoint -q "$(e2e_dir)/tiny"; then
    e2e_wait_for "old picture"
    e2e_send w
    e2e_wait_for "Retry or Abort (R/A) ?"
    e2e_expect_eq "the new file while the question waits" "$(ls -A "$(e2e_dir)/tiny" | grep -c '^\.PIC\.SCN\.')" 1
    kill -TERM "$(e2e_pid)"
    e2e_expect_eq "ended by the signal" "$(e2e_wait_exit)" "signal 15"
    e2e_expect_eq "what is left" "$(ls -A "$(e2e_dir)/tiny" | tr '\n' ' ')" "FILLER PIC.SCN "
    e2e_expect_eq "the old file" "$(cat "$(e2e_dir)/tiny/PIC.SCN")" "old picture"
    umount "$(e2e_dir)/tiny"
else
    echo "no tmpfs could be mounted here: the full file system part is skipped"
fi
e2e_done

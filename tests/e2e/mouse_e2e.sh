#!/usr/bin/env bash
# The mouse in a real terminal: tmux with its own mouse on passes a client's clicks
# and drags to MORVEX, which draws with them; mouse reporting is off again after a
# quit and after a SIGTERM, and never on with --no-mouse or "mouse = off". Then input
# that ends while MORVEX runs: it leaves with its message.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# Attaches a tmux client to the test's server in a pseudo-terminal of 80 x 25 and
# writes the given SGR mouse reports to it, as a terminal would for the pointer, one
# at a time. tmux decodes them as its own mouse and passes them on to the pane.
e2e_mouse() {
    python3 - "$E2E_SOCKET" "$@" <<'EOF'
import fcntl, os, pty, select, struct, sys, termios, time
socket, reports = sys.argv[1], sys.argv[2:]
pid, master = pty.fork()
if pid == 0:
    # The client's terminal is 80 x 25 before tmux starts: a client that came up
    # smaller for a moment would shrink the window under MORVEX, which then shows its
    # too-small notice and drops the clicks.
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.environ["TERM"] = "xterm-256color"
    os.execlp("tmux", "tmux", "-u", "-L", socket, "attach", "-t", "e2e")
def drain(seconds):
    end = time.time() + seconds
    seen = b""
    while time.time() < end:
        ready, _, _ = select.select([master], [], [], 0.02)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
    return seen
# Wait until tmux has asked this terminal for mouse reports.
seen, end = b"", time.time() + 5
while b"\033[?1006h" not in seen and time.time() < end:
    seen += drain(0.05)
for report in reports:
    os.write(master, report.encode().decode("unicode_escape").encode())
    drain(0.05)
drain(0.3)
os.kill(pid, 9)
os.waitpid(pid, 0)
EOF
}

# SGR reports are 1-based: column, row of the terminal cell.
press() { printf '\\033[<0;%d;%dM' "$(($1 + 1))" "$(($2 + 1))"; }
drag() { printf '\\033[<32;%d;%dM' "$(($1 + 1))" "$(($2 + 1))"; }
release() { printf '\\033[<0;%d;%dm' "$(($1 + 1))" "$(($2 + 1))"; }
right_press() { printf '\\033[<2;%d;%dM' "$(($1 + 1))" "$(($2 + 1))"; }

start_editing() {
    e2e_start xterm-256color "$@"
    e2e_wait_for "M O R V E X"
    e2e_send z
    e2e_wait_gone "M O R V E X"
}

# Click and drag draw; a right click picks the symbol up.
start_editing
_e2e_tmux set -g mouse on
e2e_wait_format '#{mouse_sgr_flag}' 1
e2e_wait_format '#{mouse_button_flag}' 1
e2e_send F2
e2e_type "x"
e2e_mouse "$(press 10 5)" "$(drag 12 5)" "$(drag 15 5)" "$(drag 15 8)" "$(release 15 8)" "$(press 30 3)"
e2e_wait_cursor 30 3
e2e_expect_row 5 "          xxxxxx"
e2e_expect_row 6 "               x"
e2e_expect_row 8 "               x"
e2e_type "q"
e2e_wait_for "Are you sure"
e2e_type "y"
e2e_expect_eq "exit status" "$(e2e_wait_exit)" 0
e2e_expect_eq "mouse reporting after a quit" "$(e2e_format '#{mouse_any_flag}#{mouse_sgr_flag}')" 00

start_editing
e2e_wait_format '#{mouse_sgr_flag}' 1
kill -TERM "$(e2e_pid)"
e2e_expect_eq "exit" "$(e2e_wait_exit)" "signal 15"
e2e_expect_eq "mouse reporting after SIGTERM" "$(e2e_format '#{mouse_any_flag}#{mouse_sgr_flag}')" 00

# Left to the terminal: no reports are asked for.
start_editing --no-mouse
e2e_expect_eq "mouse reporting with --no-mouse" "$(e2e_format '#{mouse_any_flag}#{mouse_sgr_flag}')" 00
E2E_SETTINGS="mouse = off"
start_editing
e2e_expect_eq "mouse reporting with mouse = off" "$(e2e_format '#{mouse_any_flag}#{mouse_sgr_flag}')" 00
E2E_SETTINGS=""
e2e_stop

# Input that ends: the terminal goes away under a MORVEX that ignores hang-ups (as
# under nohup) and its next read gets nothing; or standard input is /dev/null from the
# start, which MORVEX refuses. Either way it ends at once with its message, and does
# not spin.
input_ends() {
    local dir result
    dir=$(mktemp -d "${TMPDIR:-/tmp}/morvex-e2e.XXXXXX")
    result=$(cd "$dir" && HOME="$dir" XDG_CONFIG_HOME="$dir/.config" XDG_STATE_HOME="$dir/.state" \
        XDG_DATA_HOME="$dir/.data" XDG_CACHE_HOME="$dir/.cache" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        python3 - "$E2E_BIN" "$dir/stderr" "$1" <<'EOF'
import fcntl, os, pty, select, signal, struct, sys, termios, time
binary, errors, how = sys.argv[1:4]
pid, master = pty.fork()
if pid == 0:
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    os.environ["TERM"] = "xterm-256color"
    os.dup2(os.open(errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC), 2)
    if how == "dev-null":
        os.dup2(os.open("/dev/null", os.O_RDONLY), 0)
    os.execv(binary, [binary])
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
if how == "hang-up":
    seen, end = b"", time.time() + 10
    while b"M O R V E X" not in seen and time.time() < end:
        if select.select([master], [], [], 0.05)[0]:
            seen += os.read(master, 65536)
    os.close(master)
ended = time.time()
while time.time() < ended + 10:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        print("ended %s a second, status %d" % ("within" if time.time() - ended < 1 else "after",
                                                os.waitstatus_to_exitcode(status)))
        sys.exit(0)
    time.sleep(0.01)
os.kill(pid, 9)
print("still running")
EOF
)
    e2e_expect_eq "$1: the end" "$result" "ended within a second, status 1"
    e2e_expect_eq "$1: the message" "$(cat "$dir/stderr")" "$2"
    rm -rf "$dir"
}
input_ends hang-up "MORVEX: the terminal has gone away"
input_ends dev-null "MORVEX needs a terminal"

e2e_done

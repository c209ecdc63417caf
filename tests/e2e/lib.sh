# Shared helpers for MORVEX's end-to-end tests: each test runs the program in a
# private, detached tmux server of exactly 80 x 25, types with send-keys and reads
# the screen back with capture-pane. Source it, then:
#
#   e2e_init "$1"                      # the morvex binary the test was given
#   e2e_start xterm-256color [args]    # start it (in a fresh, empty work directory and home)
#   e2e_run [args]                     # run it without tmux, with a private home (for the
#                                      # command line); stdout and stderr go where the caller says
#   e2e_run_status 2 [args]            # the same without a terminal, its status checked and
#                                      # its output kept in "$E2E_OUT" and "$E2E_ERR"
#   e2e_expect_in "$E2E_ERR" "text"    # what it printed holds a text
#   e2e_expect_empty "$E2E_OUT"        # it printed nothing there
#   e2e_wait_for "M O R V E X"         # wait until the screen shows a text
#   e2e_send Right Right               # tmux key names (Enter, Escape, F1, BSpace, C-a...)
#   e2e_type "hello"                   # literal text
#   e2e_wait_cursor 42 12              # wait until the cursor is at column 42, row 12
#   e2e_expect_row 8 "  text"          # compare one screen row (0-based)
#   e2e_wait_exit                      # wait for the program to end; prints its status
#   e2e_wait_printed "Thank you"       # what it wrote to the shell's screen at the end
#   e2e_restart xterm-256color [args]  # kill the server, start again in the same directories
#   e2e_stop                           # kill the server (also done on exit)
#   e2e_done                           # last line of a test that passed
#
# Every program started here has its own HOME and XDG_CONFIG_HOME, XDG_STATE_HOME,
# XDG_DATA_HOME and XDG_CACHE_HOME inside the test's temporary directory. Set
# E2E_SETTINGS to text before e2e_start to give the program that settings file, and
# E2E_PREPARE to a command to run in the new work directory before the program starts.
#
# Always wait for the program to show something before sending keys. Waits poll the
# pane with a deadline (E2E_TIMEOUT seconds, default 10) and never sleep longer than
# a poll interval. A failed check prints the screen and exits 1.

E2E_BIN=""
E2E_SOCKET=""
E2E_DIR=""
E2E_TIMEOUT=${E2E_TIMEOUT:-10}
E2E_CHECKS=0
E2E_SETTINGS=${E2E_SETTINGS:-}
E2E_PREPARE=${E2E_PREPARE:-}
# A directory that lasts the whole test (e2e_run_status keeps the program's output
# there); a test that sets its own EXIT trap calls e2e_cleanup from it.
E2E_TEST_DIR=""
E2E_OUT=""
E2E_ERR=""

# Records the binary under test and makes sure every server is killed on the way out.
e2e_init() {
    E2E_BIN=$(realpath "$1") || { echo "usage: $0 path/to/morvex" >&2; exit 2; }
    [ -x "$E2E_BIN" ] || { echo "not an executable: $1" >&2; exit 2; }
    command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }
    E2E_TEST_DIR=$(mktemp -d "${TMPDIR:-/tmp}/morvex-e2e-test.XXXXXX")
    E2E_OUT=$E2E_TEST_DIR/stdout E2E_ERR=$E2E_TEST_DIR/stderr
    trap e2e_cleanup EXIT
}

# Kills the server and removes every temporary directory of the test.
e2e_cleanup() {
    e2e_stop
    [ -n "$E2E_TEST_DIR" ] && rm -rf "$E2E_TEST_DIR"
    return 0
}

_e2e_tmux() { tmux -u -L "$E2E_SOCKET" "$@"; }

_e2e_now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# Runs in the pane: notes the program's pid, runs it, then leaves its exit status
# (128 + N after signal N). tmux's own pane_dead_status is not reliable to wait for.
_e2e_runner='control=$1
shift
sh -c '\''echo $$ >"$0/pid"; exec "$@"'\'' "$control" "$@"
echo $? >"$control/status.new" && mv "$control/status.new" "$control/status"'

# Makes a new temporary directory with an empty work directory and a private home
# (holding E2E_SETTINGS as the settings file when it is set).
_e2e_make_dir() {
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/morvex-e2e.XXXXXX")
    mkdir -p "$E2E_DIR/work" "$E2E_DIR/home/.config/morvex" "$E2E_DIR/home/.local/state" \
        "$E2E_DIR/home/.local/share" "$E2E_DIR/home/.cache"
    [ -n "$E2E_SETTINGS" ] && printf '%s\n' "$E2E_SETTINGS" >"$E2E_DIR/home/.config/morvex/morvex.conf"
    if [ -n "$E2E_PREPARE" ]; then (cd "$E2E_DIR/work" && $E2E_PREPARE) || e2e_fail "E2E_PREPARE failed"; fi
    return 0
}

# The environment of a started program: its private home and XDG directories. A
# sanitizer build's leak check at exit can spin for ever once the program's terminal
# is gone (its tracer never gets the threads stopped), so the programs these tests
# start skip it; the unit tests keep it.
_e2e_home_env() {
    local home=$E2E_DIR/home
    E2E_HOME_ENV=("HOME=$home" "XDG_CONFIG_HOME=$home/.config" "XDG_STATE_HOME=$home/.local/state"
        "XDG_DATA_HOME=$home/.local/share" "XDG_CACHE_HOME=$home/.cache"
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
}

# Kills the program of the current server if it is still there after its server has
# gone, so that no test leaves a MORVEX running.
_e2e_kill_program() {
    local pid
    [ -n "$E2E_DIR" ] && [ -s "$E2E_DIR/pid" ] || return 0
    pid=$(cat "$E2E_DIR/pid")
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
    kill -KILL "$pid" 2>/dev/null
    return 0
}

# The private home of the program (to read what it left there).
e2e_home() { echo "$E2E_DIR/home"; }

# e2e_run [ARGS...]: runs MORVEX directly (no tmux) in a new work directory with a
# private home; returns its exit status. Redirect its streams at the call.
e2e_run() {
    e2e_stop
    _e2e_make_dir
    _e2e_home_env
    (cd "$E2E_DIR/work" && env "${E2E_HOME_ENV[@]}" "$E2E_BIN" "$@")
}

# e2e_run_status STATUS [ARGS...]: e2e_run without a terminal (standard input from
# /dev/null), its standard output in "$E2E_OUT" and error in "$E2E_ERR"; its exit
# status must be STATUS.
e2e_run_status() {
    local expected=$1
    shift
    e2e_run "$@" >"$E2E_OUT" 2>"$E2E_ERR" </dev/null
    e2e_expect_eq "status of morvex $*" "$?" "$expected"
}

# e2e_start TERM [ARGS...]: starts MORVEX with TERM in a new, empty work directory.
e2e_start() {
    local term=$1
    shift
    e2e_stop
    _e2e_make_dir
    E2E_SOCKET="morvex-e2e-$$-$RANDOM"
    _e2e_home_env
    printf '%s\n' "$_e2e_runner" >"$E2E_DIR/run"
    printf 'set -g remain-on-exit on\nset -g status off\nset -g history-limit 200\n' >"$E2E_DIR/tmux.conf"
    _e2e_tmux -f "$E2E_DIR/tmux.conf" new-session -d -x 80 -y 25 -s e2e -c "$E2E_DIR/work" \
        bash "$E2E_DIR/run" "$E2E_DIR" env "${E2E_HOME_ENV[@]}" TERM="$term" "$E2E_BIN" "$@" ||
        e2e_fail "tmux could not start $E2E_BIN"
}

# e2e_restart TERM [ARGS...]: a new server and program in the same work directory and
# home as the last e2e_start (what a crashed program left there is still there).
e2e_restart() {
    local term=$1
    shift
    _e2e_tmux kill-server 2>/dev/null
    rm -f "$E2E_DIR/pid" "$E2E_DIR/status"
    E2E_SOCKET="morvex-e2e-$$-$RANDOM"
    _e2e_tmux -f "$E2E_DIR/tmux.conf" new-session -d -x 80 -y 25 -s e2e -c "$E2E_DIR/work" \
        bash "$E2E_DIR/run" "$E2E_DIR" env "${E2E_HOME_ENV[@]}" TERM="$term" "$E2E_BIN" "$@" ||
        e2e_fail "tmux could not start $E2E_BIN again"
}

# Kills the tmux server and removes the temporary directory.
e2e_stop() {
    if [ -n "$E2E_SOCKET" ]; then
        _e2e_tmux kill-server 2>/dev/null
        E2E_SOCKET=""
        _e2e_kill_program
    fi
    if [ -n "$E2E_DIR" ]; then
        rm -rf "$E2E_DIR"
        E2E_DIR=""
    fi
    return 0
}

# The directory MORVEX runs in (to put files there or read what it saved).
e2e_dir() { echo "$E2E_DIR/work"; }

# The program's process id (for sending it signals).
e2e_pid() {
    e2e_wait_until "the program to start" test -s "$E2E_DIR/pid"
    cat "$E2E_DIR/pid"
}

e2e_send() { _e2e_tmux send-keys -t e2e "$@"; }
e2e_type() { _e2e_tmux send-keys -t e2e -l "$1"; }

# The 25 rows of the pane as text (trailing blanks dropped by tmux).
e2e_capture() { _e2e_tmux capture-pane -p -t e2e; }
# The screen with the scrollback above it. When the program ends, tmux scrolls the
# shell's screen up by a line to say so, which can push the top row into the scrollback.
e2e_capture_all() { _e2e_tmux capture-pane -p -S - -t e2e; }
# The screen with colours as escape sequences.
e2e_capture_colours() { _e2e_tmux capture-pane -p -e -t e2e; }
# The screen as it looks, one token per cell (tests/e2e/screen_looks.py): screens that
# look the same compare equal however their blanks were drawn.
e2e_capture_looks() { e2e_capture_colours | python3 "$(dirname "${BASH_SOURCE[0]}")/screen_looks.py"; }
# One row, 0-based.
e2e_row() { e2e_capture | sed -n "$(($1 + 1))p"; }
# "column row" of the terminal's cursor, 0-based.
e2e_cursor() { _e2e_tmux display -p -t e2e '#{cursor_x} #{cursor_y}'; }
# Any pane format: e2e_format '#{alternate_on}'.
e2e_format() { _e2e_tmux display -p -t e2e "$1"; }
# Resizes the window (and the pane) to columns x rows.
e2e_resize() { _e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "$E2E_SOCKET" ]; then
        echo "--- screen (cursor $(e2e_cursor 2>/dev/null)) ---" >&2
        e2e_capture 2>/dev/null | sed 's/^/|/' >&2
        echo "---" >&2
    fi
    exit 1
}

# e2e_wait_until DESCRIPTION COMMAND...: polls until COMMAND succeeds or the deadline.
e2e_wait_until() {
    local what=$1
    shift
    local deadline=$(($(_e2e_now_ms) + E2E_TIMEOUT * 1000))
    until "$@"; do
        [ "$(_e2e_now_ms)" -lt "$deadline" ] || e2e_fail "timed out waiting for $what"
        sleep 0.02
    done
    E2E_CHECKS=$((E2E_CHECKS + 1))
}

_e2e_shows() { e2e_capture | grep -qF -- "$1"; }
_e2e_lacks() { ! _e2e_shows "$1"; }
# Lines the terminal wrapped are joined again, so a long message is found whole.
_e2e_printed() { _e2e_tmux capture-pane -p -J -S - -t e2e | grep -qF -- "$1"; }
_e2e_cursor_is() { [ "$(e2e_cursor)" = "$1 $2" ]; }
_e2e_format_is() { [ "$(e2e_format "$1")" = "$2" ]; }

e2e_wait_for() { e2e_wait_until "'$1' on the screen" _e2e_shows "$1"; }
e2e_wait_gone() { e2e_wait_until "'$1' to leave the screen" _e2e_lacks "$1"; }
# For what the program writes after it gave the terminal back.
e2e_wait_printed() { e2e_wait_until "'$1' printed" _e2e_printed "$1"; }
e2e_wait_cursor() { e2e_wait_until "the cursor at $1 $2" _e2e_cursor_is "$1" "$2"; }
e2e_wait_format() { e2e_wait_until "$1 = $2" _e2e_format_is "$1" "$2"; }

# Waits until the program has ended and prints its exit status, or "signal N" when
# a signal ended it.
e2e_wait_exit() {
    e2e_wait_until "the program to end" test -s "$E2E_DIR/status"
    local status
    status=$(cat "$E2E_DIR/status")
    if [ "$status" -gt 128 ]; then echo "signal $((status - 128))"; else echo "$status"; fi
}

# e2e_expect_row N TEXT: row N must read TEXT exactly.
e2e_expect_row() {
    local got
    got=$(e2e_row "$1")
    [ "$got" = "$2" ] || e2e_fail "row $1 is '$got', expected '$2'"
    E2E_CHECKS=$((E2E_CHECKS + 1))
}

# e2e_expect_eq WHAT GOT EXPECTED
e2e_expect_eq() {
    [ "$2" = "$3" ] || e2e_fail "$1 is '$2', expected '$3'"
    E2E_CHECKS=$((E2E_CHECKS + 1))
}

# e2e_expect_in FILE TEXT: the file holds the text. e2e_expect_empty FILE: it is empty.
e2e_expect_in() {
    grep -qF -- "$2" "$1" || e2e_fail "no '$2' in $(basename "$1"): $(cat "$1")"
    E2E_CHECKS=$((E2E_CHECKS + 1))
}
e2e_expect_empty() {
    [ ! -s "$1" ] || e2e_fail "$(basename "$1") should be empty: $(cat "$1")"
    E2E_CHECKS=$((E2E_CHECKS + 1))
}

# Ends a test script that got this far: every check passed.
e2e_done() {
    e2e_stop
    echo "$E2E_CHECKS checks passed"
}

#!/usr/bin/env bash
# Per-key cost of the undo history and the crash journal: the same sources built twice,
# with them and with -DMORVEX_WITHOUT_HISTORY=ON, measured by termcost.py in one suite
# (runs interleaved) on the cursor moves and plots of run.sh. Both run with a private
# home made here, so no journal reaches the real one. BUILD and BUILD_WITHOUT name the
# build directories (default build and build-without-history); MORVEX_SHARED the
# shared folder with bench/termcost.py (default ../shared). Extra arguments go to
# termcost.py.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
without=${BUILD_WITHOUT:-build-without-history}
shared=${MORVEX_SHARED:-../shared}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target morvex -j "$(nproc)" >/dev/null
cmake -S . -B "$without" -DMORVEX_WITHOUT_HISTORY=ON >/dev/null
cmake --build "$without" --target morvex -j "$(nproc)" >/dev/null
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/work"
target() {
    cat <<JSON
    {
      "label": "$1",
      "cmd": "$(realpath "$2")/morvex",
      "cwd": "$home/work",
      "env": {"HOME": "$home", "XDG_STATE_HOME": "$home/state", "XDG_CONFIG_HOME": "$home/config"},
      "setup_keys": "z<f2>\\\\xe2\\\\x96\\\\x91<f3>4b",
      "setup_delay": 0.5,
      "keys_move": "<right>",
      "keys_draw": " <right>",
      "reset_keys": "<down>4",
      "reset_every": 70,
      "quit_keys": "qy"
    }
JSON
}
{
    echo '{ "runs": '"${RUNS:-7}"', "targets": ['
    target with-history "$build"
    echo ','
    target without-history "$without"
    echo '] }'
} >"$home/suite.json"
python3 "$shared/bench/termcost.py" --suite "$home/suite.json" "$@" | grep -v '^{'

#!/usr/bin/env bash
# Measures what MORVEX costs in a terminal, side by side with a minimal ncurses
# program that does the same cursor moves and plots: startup, bytes and latency per
# key, idle CPU and peak memory (termcost.py), then 1000-key bursts, startup with a
# busy file, system calls per key and idle with a dialog or markers shown (extra.py),
# and last one table of every figure as a ratio to the baseline beside its target.
# Extra arguments go to termcost.py (e.g. --idle 3). BUILD names the build directory
# (default build); MORVEX_SHARED the shared folder that holds bench/termcost.py and
# bench/baseline_cells.c (default ../shared); RUNS overrides the suite's run count.
#
# MORVEX's plot is Space (plot at the cursor) then Right; the baseline's space plots
# and moves right in one key. The setup closes the title window and picks the same
# shade (F2 then U+2591) and colour (F3 4B, light cyan on red) as the baseline.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
shared=${MORVEX_SHARED:-../shared}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target morvex -j "$(nproc)" >/dev/null
cc -O2 -o "$build/termcost_baseline" "$shared/bench/baseline_cells.c" -lncursesw
suite=$(mktemp)
figures=$(mktemp)
# The programs measured run with a home of their own (termcost.py passes HOME on), so
# a run that is cut short leaves no crash journal in the real one.
home=$(mktemp -d)
trap 'rm -rf "$suite" "$figures" "$home"' EXIT
export HOME=$home
sed "s#\"build/#\"$build/#" bench/termcost/suite.json >"$suite"
if [ -n "${RUNS:-}" ]; then sed -i "s/\"runs\": [0-9]*/\"runs\": $RUNS/" "$suite"; fi
python3 "$shared/bench/termcost.py" --suite "$suite" "$@" | tee "$figures"
python3 bench/termcost/extra.py --termcost "$shared/bench/termcost.py" --suite "$suite" --termcost-json "$figures"

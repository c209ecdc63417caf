#!/usr/bin/env bash
# Measures what MORVEX costs in a terminal, side by side with a minimal ncurses
# program that does the same cursor moves and plots: startup, bytes and latency per
# key, idle CPU and peak memory. Extra arguments go to termcost.py (e.g. --runs 1).
#
# MORVEX's plot is Space (plot at the cursor) then Right; the baseline's space plots
# and moves right in one key. The setup closes the title window and picks the same
# shade (F2 then U+2591) and colour (F3 4B, light cyan on red) as the baseline.
set -euo pipefail
cd "$(dirname "$0")/../.."
shared=${MORVEX_SHARED:-../shared}
cmake -S . -B build >/dev/null
cmake --build build --target morvex -j "$(nproc)" >/dev/null
cc -O2 -o build/termcost_baseline "$shared/bench/baseline_cells.c" -lncursesw
exec python3 "$shared/bench/termcost.py" --suite bench/termcost/suite.json "$@"

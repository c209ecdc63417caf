#!/usr/bin/env bash
# What a tall canvas costs per key, side by side with an 80 x 25 page in one run: the
# suite's MORVEX targets (plots with Space then Right, and the draw flag's trail)
# each run twice, interleaved, once on a page of 25 rows of ANSI art and once on the
# same art ROWS rows tall (bench/tall_ansi.py; 10,000 rows, about 1 MB, by default),
# so that the keys meet the same cells. The table gives every figure of the tall run
# as a ratio to the page's. The start-up figure is the time to the last byte of the
# first complete frame, the file read and shown.
#
#     bench/termcost/tall.sh [termcost.py arguments]
#     ROWS=16000 bench/termcost/tall.sh
#
# BUILD, MORVEX_SHARED and RUNS are as for run.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
shared=${MORVEX_SHARED:-../shared}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target morvex -j 6 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/tall_ansi.py "$work/PAGE.ANS" 25
python3 bench/tall_ansi.py "$work/TALL.ANS" "${ROWS:-10000}"
# The programs measured run with a home of their own, as in run.sh.
mkdir -p "$work/home"
export HOME=$work/home
python3 - "$build" "$work" "${RUNS:-}" >"$work/suite.json" <<'PY'
import json, sys
build, work, runs = sys.argv[1], sys.argv[2], sys.argv[3]
suite = json.load(open("bench/termcost/suite.json"))
if runs:
    suite["runs"] = int(runs)
targets = []
for t in suite["targets"]:
    if t["label"] == "baseline":
        continue
    cmd = t["cmd"].replace("build/", build + "/", 1)
    t["cmd"] = cmd + " " + work + "/PAGE.ANS"
    tall = dict(t, label=t["label"] + "-tall", cmd=cmd + " " + work + "/TALL.ANS")
    targets += [t, tall]
suite["targets"] = targets
json.dump(suite, sys.stdout, indent=1)
PY
python3 "$shared/bench/termcost.py" --suite "$work/suite.json" "$@" | tee "$work/figures"
python3 - "$work/figures" <<'PY'
import json, sys
line = open(sys.argv[1]).read().strip().splitlines()[-1]
med = {t["label"]: t["median"] for t in json.loads(line)["targets"]}
rows = [
    ("move: bytes per key", "move.bytes_per_key", "morvex"),
    ("move: latency, median ms", "move.lat_last_ms_median", "morvex"),
    ("move: latency, mean ms", "move.lat_last_ms_mean", "morvex"),
    ("move: CPU per key ms", "move.cpu_ms_per_key_sched", "morvex"),
    ("plot (Space, Right): bytes", "draw.bytes_per_key", "morvex"),
    ("plot: latency, median ms", "draw.lat_last_ms_median", "morvex"),
    ("plot: CPU per key ms", "draw.cpu_ms_per_key_sched", "morvex"),
    ("drawing key (trail): bytes", "draw.bytes_per_key", "morvex-trail"),
    ("drawing key: latency, median ms", "draw.lat_last_ms_median", "morvex-trail"),
    ("drawing key: latency, mean ms", "draw.lat_last_ms_mean", "morvex-trail"),
    ("drawing key: CPU per key ms", "draw.cpu_ms_per_key_sched", "morvex-trail"),
    ("start-up to the first frame's last byte ms", "startup.ms", "morvex"),
    ("peak RSS KiB", "rss.root_kib", "morvex-trail"),
]
print("%-44s %10s %10s %6s" % ("figure (medians)", "80 x 25", "tall", "ratio"))
for name, key, label in rows:
    page, tall = med[label].get(key), med[label + "-tall"].get(key)
    ratio = "%.2f" % (tall / page) if page else "-"
    print("%-44s %10s %10s %6s" % (name, page, tall, ratio))
PY

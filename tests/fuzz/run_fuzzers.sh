#!/usr/bin/env bash
# Runs every fuzzer built in BUILD_DIR for SECONDS each, on a copy of its seed
# corpus (tests/fuzz/corpus/<name>/ for <name>_fuzzer), and fails when any of them
# finds a crash, a leak or a timeout, or prints a sanitizer report (a UBSan
# "runtime error" that did not stop the fuzzer still fails the run). The failing
# input is kept and named.
# Usage: tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS
set -uo pipefail
build=$(cd "${1:?usage: run_fuzzers.sh BUILD_DIR SECONDS}" && pwd) || exit 1
seconds=${2:-20}
corpora="$(cd "$(dirname "$0")" && pwd)/corpus"

failed=()
ran=0
for fuzzer in "$build"/*_fuzzer; do
    [ -x "$fuzzer" ] || continue
    ran=$((ran + 1))
    name=$(basename "$fuzzer" _fuzzer)
    work=$(mktemp -d "${TMPDIR:-/tmp}/morvex-fuzz-$name-XXXXXX")
    mkdir "$work/corpus"
    if [ -d "$corpora/$name" ]; then cp -R "$corpora/$name/." "$work/corpus/"; fi
    echo "== $name (${seconds}s)"
    # Crash, leak and timeout reproducers land in $work.
    status=0
    # Absolute paths: a fuzzer may change its current directory while it runs.
    (cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1) || status=$?
    if grep -qE 'runtime error:|ERROR: [A-Za-z]+Sanitizer|SUMMARY: [A-Za-z]+Sanitizer' "$work/log"; then
        grep -m 5 -E 'runtime error:|Sanitizer' "$work/log"
        [ "$status" -eq 0 ] && status=1
    fi
    if [ "$status" -eq 0 ]; then
        grep -E '^stat::number_of_executed_units' "$work/log" || true
        rm -rf "$work"
    else
        tail -n 40 "$work/log"
        echo "!! $name failed; the log and the failing input are in $work"
        failed+=("$name")
    fi
done

if [ "$ran" -eq 0 ]; then
    echo "no fuzzers found in $build"
    exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzers that failed: ${failed[*]}"
    exit 1
fi
echo "all $ran fuzzers ran clean"

#!/usr/bin/env bash
# Checks the fuzz runner itself with stand-in fuzzers: one that exits 0 after a
# UBSan "runtime error" must fail the run, a clean one must pass.
set -uo pipefail
runner="$(cd "$(dirname "$0")" && pwd)/run_fuzzers.sh"
build=$(mktemp -d "${TMPDIR:-/tmp}/morvex-fuzz-check-XXXXXX")
trap 'rm -rf "$build"' EXIT
# The runner keeps a failed fuzzer's work directory under TMPDIR: keep those in here.
export TMPDIR=$build

stand_in() {  # NAME MESSAGE: a "fuzzer" that prints MESSAGE and exits 0
    printf '#!/bin/sh\necho "%s"\necho "stat::number_of_executed_units: 1"\n' "$2" >"$build/$1_fuzzer"
    chmod +x "$build/$1_fuzzer"
}

stand_in clean "Done 1 runs in 0 second(s)"
if ! "$runner" "$build" 1 >"$build/clean.log" 2>&1; then
    cat "$build/clean.log"
    echo "FAIL: a clean fuzzer failed the run"
    exit 1
fi

stand_in ubsan "codec.cpp:12:5: runtime error: shift exponent 40 is too large"
if "$runner" "$build" 1 >"$build/ubsan.log" 2>&1; then
    cat "$build/ubsan.log"
    echo "FAIL: a runtime error passed the run"
    exit 1
fi
grep -q "fuzzers that failed: ubsan" "$build/ubsan.log" || { cat "$build/ubsan.log"; exit 1; }
rm -f "$build/ubsan_fuzzer"

stand_in asan "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
if "$runner" "$build" 1 >"$build/asan.log" 2>&1; then
    cat "$build/asan.log"
    echo "FAIL: a sanitizer report passed the run"
    exit 1
fi
echo "run_fuzzers.sh fails on sanitizer reports"

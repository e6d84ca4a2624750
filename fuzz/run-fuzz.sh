#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (see "make fuzz").
#   run-fuzz.sh [-p] BUILD_DIR SECONDS [TARGET...]
# Each target fuzzes for SECONDS, one after the other (-p: all at once, at the
# lowest priority). New inputs go to BUILD_DIR/fuzz-work/<target>/corpus, findings
# to BUILD_DIR/fuzz-work/<target>/ (crash-*, leak-*, timeout-*, oom-*); the
# committed corpus fuzz/corpus/<target> is only read. Exit code 1 when a target
# made a finding.
set -uo pipefail
parallel=0
if [ "${1:-}" = "-p" ]; then parallel=1; shift; fi
build=${1:?build folder}
seconds=${2:?seconds}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# The targets that read from a file write each input to a scratch file; in memory
# that costs microseconds instead of milliseconds.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tokenizer reader pointlist camera reseau dres photo project profile)

run() {
    local t=$1 work="$build/fuzz-work/$1"
    mkdir -p "$work/corpus" "$work/earlier" "$build/testlogs"
    # Findings of an earlier run are kept aside, so that the summary tells this run's.
    find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
        -exec mv -t "$work/earlier" {} +
    local start=$SECONDS
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1} TARVIS_LOG_DIR="$build/testlogs" nice -n 19 "$build/fuzz/fuzz_$t" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=16384 \
        -dict="$here/keywords.dict" -print_final_stats=1 -artifact_prefix="$work/" \
        "$work/corpus" "$here/corpus/$t" >"$work/log" 2>&1
    echo $((SECONDS - start)) >"$work/seconds"
}

summary() {
    local t=$1 work="$build/fuzz-work/$1"
    local runs secs
    runs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$')
    secs=$(cat "$work/seconds" 2>/dev/null)
    local found
    found=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) |
        wc -l)
    printf '%-10s %12s executions %6s s  %s finding(s)\n' "$t" "${runs:-?}" "${secs:-?}" "$found"
    [ "$found" -eq 0 ]
}

if [ $parallel -eq 1 ]; then
    for t in "${targets[@]}"; do run "$t" & done
    wait
else
    for t in "${targets[@]}"; do echo "fuzzing $t for $seconds s"; run "$t"; done
fi
status=0
for t in "${targets[@]}"; do summary "$t" || status=1; done
exit $status

#!/bin/sh
# Runs the fuzz targets of a fuzz build (make fuzz-build).
#   run.sh replay <build>                    every target once over its seeds
#                                            and its kept regression files
#   run.sh fuzz <build> <seconds> [name...]  each target (or the named ones)
#                                            for <seconds>; FUZZ_STREAMS
#                                            targets at a time (default 1)
# Seeds are written afresh into <build>/fuzz/corpus/<name>/, which fuzzing
# then grows. A fuzzing run's output goes to <build>/fuzz/logs/<name>.log
# and one line per target says what it did. A crash or a broken invariant
# leaves its input in <build>/fuzz/artifacts/<name>/; once fixed, it is kept
# as a regression case in fuzz/regressions/<name>/.
set -eu
mode=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
# Absolute, for targets that work in a folder of their own.
bin=$(cd "$build" && pwd)/fuzz
"$bin/fuzz_seeds" "$bin/corpus"

# Bounded memory and time per input: a reader that needs more is a finding.
limits="-rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=20"

targets() {
    if [ $# -gt 0 ]; then echo "$@"; return; fi
    for src in "$here"/*.cpp; do basename "$src" .cpp; done
}

# One target for $seconds; its summary line: seconds, executions, the
# coverage reached and the corpus size, or where its finding is.
fuzzOne() {
    name=$1
    log="$bin/logs/$name.log"
    mkdir -p "$bin/artifacts/$name" "$bin/logs"
    # shellcheck disable=SC2086
    if "$bin/fuzz_$name" $limits -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$bin/artifacts/$name/" "$bin/corpus/$name" > "$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
        echo "$name: $seconds s, $runs executions, coverage $cov, $(ls "$bin/corpus/$name" | wc -l) corpus files, no finding"
    else
        echo "$name: FINDING, see $log and $bin/artifacts/$name/"
        return 1
    fi
}

# Every target runs even when one fails; the status says whether any did.
failed=""
case $mode in
replay)
    for name in $(targets); do
        inputs="$bin/corpus/$name"
        [ -d "$here/regressions/$name" ] && inputs="$inputs $here/regressions/$name"
        echo "== $name"
        # shellcheck disable=SC2086
        "$bin/fuzz_$name" $limits -runs=0 $inputs || failed="$failed $name"
    done
    ;;
fuzz)
    seconds=$3
    shift 3
    streams=${FUZZ_STREAMS:-1}
    failures=$(mktemp)
    # Target k goes to stream k mod streams; each stream runs its own in turn.
    s=0
    while [ "$s" -lt "$streams" ]; do
        (
            k=0
            for name in $(targets "$@"); do
                [ $((k % streams)) -eq "$s" ] && { fuzzOne "$name" || echo "$name" >> "$failures"; }
                k=$((k + 1))
            done
        ) &
        s=$((s + 1))
    done
    wait
    failed=$(tr '\n' ' ' < "$failures")
    rm -f "$failures"
    [ -n "$failed" ] && failed=" $failed"
    ;;
*)
    echo "Usage: $0 replay <build> | fuzz <build> <seconds> [name...]" >&2
    exit 2
    ;;
esac
if [ -n "$failed" ]; then
    echo "Failed:$failed" >&2
    exit 1
fi

#!/bin/sh
# Runs the fuzz targets of a fuzz build (make fuzz-build).
#   run.sh replay <build>                    every target once over its seeds
#                                            and its kept regression files
#   run.sh fuzz <build> <seconds> [name...]  each target (or the named ones)
#                                            for <seconds>, one at a time
# Seeds are written afresh into <build>/fuzz/corpus/<name>/, which fuzzing
# then grows. A crash or a broken invariant leaves its input in
# <build>/fuzz/artifacts/<name>/; once fixed, it is kept as a regression
# case in fuzz/regressions/<name>/.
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
    for name in $(targets "$@"); do
        mkdir -p "$bin/artifacts/$name"
        echo "== $name for $seconds s"
        # shellcheck disable=SC2086
        "$bin/fuzz_$name" $limits -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$bin/artifacts/$name/" "$bin/corpus/$name" || failed="$failed $name"
    done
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

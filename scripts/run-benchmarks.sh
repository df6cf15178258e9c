#!/bin/sh
# Runs every benchmark program of a build folder (figures go to the README).
set -eu
build=${1:-build}
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b"
    "$b" --benchmark_min_time=0.2
done

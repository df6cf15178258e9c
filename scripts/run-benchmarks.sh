#!/bin/sh
# Runs every benchmark program of a build folder (figures go to the README).
# The frame-time benchmark draws: when there is no X display, a private Xvfb
# server is started for the run.
set -eu
build=${1:-build}
. "$(dirname "$0")/private-display.sh"
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b"
    "$b" --benchmark_min_time=0.2
done

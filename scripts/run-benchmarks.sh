#!/bin/sh
# Runs every benchmark program of a build folder (figures go to the README).
# The frame-time benchmark draws: when there is no X display, a private Xvfb
# server is started for the run.
set -eu
build=${1:-build}
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    display=:$((90 + $$ % 100))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT INT TERM
    export DISPLAY=$display
fi
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b"
    "$b" --benchmark_min_time=0.2
done

#!/bin/sh
# Runs every test of a build folder. Graphics tests need an X display: when
# there is none, a private Xvfb server is started for the run.
set -eu
build=${1:-build}
export OPENBLAS_NUM_THREADS=1
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    display=:$((90 + $$ % 100))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT INT TERM
    export DISPLAY=$display
fi
ctest --test-dir "$build" --output-on-failure -j 2

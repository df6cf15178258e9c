#!/bin/sh
# Runs every test of a build folder. Graphics tests need an X display: when
# there is none, a private Xvfb server is started for the run.
set -eu
build=${1:-build}
export OPENBLAS_NUM_THREADS=1
. "$(dirname "$0")/private-display.sh"
ctest --test-dir "$build" --output-on-failure -j 2

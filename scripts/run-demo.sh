#!/bin/sh
# Runs the demo scene with the simulated device, in a window.
set -eu
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/../demo"
# The software rasteriser would take every core; leave one to the servo thread.
export LP_NUM_THREADS=1
exec "$build/hapticsim" demo.config

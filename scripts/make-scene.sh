#!/bin/sh
# Builds a demo scene folder with hapticsim-prep and prints its path:
#   scripts/make-scene.sh <small|medium|large|ddf> [build dir]
# (ddf: the medium blob pressed by a tool that deforms too, the deformable
# distance field mode)
# The scene goes to <build dir>/scenes/<size>/ and is rebuilt only when it is
# missing or when the tool or the options changed since it was made.
set -eu
size=${1:-}
build=${2:-build}
case "$size" in
  small)  shape="bar";  options="--young 2e7 --modes 10 --derivatives 3 --points 3000 --field-resolution 64" ;;
  medium) shape="blob"; options="--young 2000 --modes 20 --derivatives 4 --points 20000 --field-resolution 128 --tool ring" ;;
  large)  shape="blob"; options="--young 2000 --modes 30 --derivatives 4 --points 100000 --field-resolution 256 --tool ring" ;;
  ddf)    shape="blob"; options="--young 2000 --modes 10 --derivatives 2 --points 5000 --field-resolution 64 --deformable-tool --tool-young 30000 --tool-modes 8" ;;
  *) echo "Usage: $0 <small|medium|large|ddf> [build dir]" >&2; exit 2 ;;
esac
tool="$build/hapticsim-prep"
if [ ! -x "$tool" ]; then
  cmake --build "$build" --target hapticsim-prep >&2
fi
scene="$build/scenes/$size"
stamp="$build/scenes/$size.stamp"
wanted="$shape $options $(sha256sum "$tool" | cut -d' ' -f1)"
if [ -f "$scene/scene.config" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  touch "$stamp"
else
  mkdir -p "$build/scenes"
  # A scene this script made before the tool stamped its scenes: the
  # script's own stamp shows it is ours, so it may go.
  if [ -d "$scene" ] && [ ! -f "$scene/.hapticsim-scene" ] && [ -f "$stamp" ]; then
    rm -rf "$scene"
  fi
  # Scenes prepared before the tool wrote the tree's radius-correction file
  # got it from the first program run in them; it is derived from the scene
  # alone, and the tool refuses a folder holding a file it did not list.
  radius="$scene/pointShell.bdtree.radiusCorrection.float"
  if [ -f "$stamp" ] && [ -f "$radius" ] && [ -f "$scene/.hapticsim-scene" ] &&
     ! grep -qx 'pointShell.bdtree.radiusCorrection.float' "$scene/.hapticsim-scene"; then
    rm -f "$radius"
  fi
  # shellcheck disable=SC2086 # the options are words on purpose
  "$tool" $shape $options --out "$scene" >&2
  printf '%s\n' "$wanted" > "$stamp"
fi
echo "$scene"

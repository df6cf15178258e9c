#!/bin/sh
# Fails when a source file includes a folder above its own layer:
#   scripts/check-layers.sh [source root]
# The layers, bottom up, are listed in doc/architecture.md; a file may
# include its own folder and the folders below it. prep/ (offline scene
# preparation) stands beside the haptic stack: it may include what
# geometry/ may, and nothing in the stack includes it. The programs, tests,
# benchmarks and fuzz targets sit on top of everything.
set -eu
root=${1:-$(dirname "$0")/..}
layers="io config mesh reduced geometry device servo scene graphics ui app"

rank() {
  i=0
  for layer in $layers; do
    [ "$layer" = "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done
  echo -1
}

found=0
for folder in $layers prep; do
  [ -d "$root/$folder" ] || continue
  if [ "$folder" = prep ]; then own=$(rank geometry); else own=$(rank "$folder"); fi
  for file in "$root/$folder"/*.cpp "$root/$folder"/*.h; do
    [ -f "$file" ] || continue
    for included in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-zA-Z]*\)/.*|\1|p' "$file" | sort -u); do
      [ "$included" = "$folder" ] && continue
      other=$(rank "$included")
      if [ "$included" = prep ] || [ "$other" -gt "$own" ]; then
        echo "$folder/$(basename "$file") includes $included/, a layer above its own"
        found=1
      fi
    done
  done
done
if [ "$found" -ne 0 ]; then
  echo "Layers, bottom up: $layers (prep/ beside them, above geometry/)"
  exit 1
fi
echo "Every include points down the layers: $layers"

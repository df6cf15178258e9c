#!/bin/sh
# Runs the medium demo scene with the simulated device, in a window: the
# mouse drives the handle. Without a display, the same scene runs for a few
# seconds under Xvfb on its demo trajectory instead, and a screenshot, a
# recording and its plot are written.
set -eu
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
scene=$(cd "$root" && cd "$("$root/scripts/make-scene.sh" medium "$build")" && pwd)
# The software rasteriser would take every core; leave one to the servo thread.
export LP_NUM_THREADS=1

if [ -n "${DISPLAY:-}" ]; then
    cd "$scene"
    exec "$build/hapticsim" scene.config
fi

echo "No display here: running the demo scene for a few seconds under Xvfb on its demo trajectory instead."
out="$build/demo-run"
rm -rf "$out"
mkdir -p "$out"
cp -r "$scene"/. "$out"/
# The demo trajectory drives the simulated handle.
sed -i '/^\*trajectoryFile$/{n;s|.*|demoTrajectory.matrix|}' "$out/configFiles/simulatedDevice.txt"

. "$root/scripts/private-display.sh"
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -f "$displayFile"
}
trap cleanup EXIT INT TERM

cd "$out"
stdbuf -oL "$build/hapticsim" -d scene.config >console.txt 2>&1 </dev/null &
app=$!
waited=0
until grep -q "Calibration complete." console.txt; do
    if ! kill -0 "$app" 2>/dev/null || [ $waited -ge 600 ]; then
        echo "The demo did not start; its console output is in $out/console.txt." >&2
        exit 1
    fi
    sleep 0.2
    waited=$((waited + 1))
done

key() { xdotool key --window "$window" "$1" 2>/dev/null; }
window=$(xdotool search --sync --name "Deformable haptic simulation" 2>/dev/null | head -1)
# Record from the start: paused, tick "Enable write buffer" in the panel
# (the panel sees a click over its next frames), then resume and Start.
key L
sleep 0.5
xdotool search --sync --name '^Controls$' mousemove --window %1 37 575 >/dev/null 2>&1
sleep 0.5
xdotool mousedown 1 2>/dev/null && sleep 0.5 && xdotool mouseup 1 2>/dev/null
sleep 1.5
key l
key t
# The trajectory presses into the object from about 1.5 to 4 seconds.
sleep 2.3
key X
until [ -s frames/frame0000.ppm ]; do sleep 0.1; done
key X
sleep 3
key y
sleep 0.5
key Escape
wait "$app" || true
app=

python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c "from PIL import Image; Image.open('frames/frame0000.ppm').save('screenshot.png')" 2>/dev/null ||
    cp frames/frame0000.ppm screenshot.ppm
"$python" "$root/scripts/plot-recording.py" writeBuffer recording.png >/dev/null

echo "Console output: $out/console.txt"
echo "Screenshot:     $out/$(ls screenshot.png screenshot.ppm 2>/dev/null | head -1)"
echo "Recording:      $out/writeBuffer (30-float frames)"
echo "Plot:           $out/recording.png"

#!/bin/sh
# Runs the medium demo scene with the simulated device, in a window: the
# mouse drives the handle. Without a display, the same scene runs under Xvfb
# on its demo trajectory instead, untouched until the trajectory ends, and a
# screenshot at the deepest press, an animation of the run, a recording of
# the same trajectory and its plot are written.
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

echo "No display here: running the demo scene under Xvfb on its demo trajectory instead."
out="$build/demo-run"
rm -rf "$out"
mkdir -p "$out"
cp -r "$scene"/. "$out"/
# The demo trajectory drives the simulated handle; the surface is shown
# shaded, without its wire-frame.
sed -i '/^\*trajectoryFile$/{n;s|.*|demoTrajectory.matrix|}' "$out/configFiles/simulatedDevice.txt"
sed -i '/^\*renderWireframe$/{n;s|.*|0|}' "$out/scene.config"
cd "$out"
python=/usr/bin/python3
[ -x "$python" ] || python=python3

# The recording: the same servo loop on the same trajectory, without
# graphics; the trajectory plays one frame per servo tick in both programs.
"$build/hapticsim-replay" scene.config --out writeBuffer >replay.txt
"$python" "$root/scripts/plot-recording.py" writeBuffer recording.png >/dev/null
# The run's length and its deepest press (the largest device force), in ticks.
set -- $("$python" - writeBuffer <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
rows, columns = struct.unpack_from("<ii", data)
values = struct.unpack_from(f"<{rows * columns}f", data, 8)
force = [sum(values[c * rows + k] ** 2 for k in (16, 17, 18)) for c in range(columns)]
print(columns, max(range(columns), key=force.__getitem__))
PY
)
ticks=$1
deepest=$2

. "$root/scripts/private-display.sh"
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -f "$displayFile"
}
trap cleanup EXIT INT TERM

# Frames are captured as the run goes, every 40 ticks of servo time (25 per
# second), without stopping the scheduler; no key is pressed until the
# trajectory has ended.
HAPTICSIM_CAPTURE_TICKS=40 stdbuf -oL "$build/hapticsim" -d scene.config >console.txt 2>&1 </dev/null &
app=$!
# The ticks of the frames written so far (a frame being written is still a
# temporary beside its name).
capturedTicks() { ls capture 2>/dev/null | sed -n 's/^tick0*\([0-9][0-9]*\)\.ppm$/\1/p'; }
lastCapture() { capturedTicks | tail -1; }
waited=0
until [ -n "$(lastCapture)" ] && [ "$(lastCapture)" -ge "$ticks" ]; do
    if ! kill -0 "$app" 2>/dev/null || [ $waited -ge 3000 ]; then
        echo "The demo did not run to its end; its console output is in $out/console.txt." >&2
        exit 1
    fi
    sleep 0.2
    waited=$((waited + 1))
done
window=$(xdotool search --sync --name "Deformable haptic simulation" 2>/dev/null | head -1)
xdotool key --window "$window" Escape 2>/dev/null || true
wait "$app" || true
app=

# The screenshot: the captured frame nearest the deepest press.
nearest=$(capturedTicks |
    awk -v d="$deepest" '{ e = $1 - d; if (e < 0) e = -e; if (best == "" || e < best) { best = e; t = $1 } } END { print t }')
convert "capture/$(printf 'tick%07d.ppm' "$nearest")" screenshot.png
# The animation, each frame shown for the servo time it stands for.
set --
previous=
for frame in capture/tick*.ppm; do
    tick=$(basename "$frame" .ppm | sed 's/^tick0*\([0-9]\)/\1/')
    if [ -n "$previous" ]; then
        set -- "$@" -delay $(((tick - previousTick + 5) / 10)) "$previous"
    fi
    previous=$frame
    previousTick=$tick
done
set -- "$@" -delay 100 "$previous"
convert "$@" -resize 50% -layers Optimize -loop 0 demo.gif

echo "Console output: $out/console.txt"
echo "Screenshot:     $out/screenshot.png (tick $nearest; the deepest press is at tick $deepest)"
echo "Animation:      $out/demo.gif ($(capturedTicks | wc -l) frames in $out/capture)"
echo "Recording:      $out/writeBuffer (30-float frames, from hapticsim-replay on the same trajectory)"
echo "Plot:           $out/recording.png"

# Sourced by the runners whose programs draw: when there is no X display, a
# private Xvfb server is started and stopped again when the runner ends.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    display=:$((90 + $$ % 100))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT INT TERM
    export DISPLAY=$display
fi

# Sourced by the runners whose programs draw: when there is no X display, a
# private Xvfb server is started on a free display number, waited for until
# it accepts clients, and stopped again when the runner ends. -noreset: by
# default the server resets whenever its last client leaves, and a program
# connecting during that reset is refused.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    displayFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displayFile" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true; rm -f "$displayFile"' EXIT INT TERM
    waited=0
    while [ ! -s "$displayFile" ] && [ $waited -lt 200 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    export DISPLAY=:$(head -n 1 "$displayFile")
fi

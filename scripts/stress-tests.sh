#!/bin/sh
# Runs the whole suite ROUNDS times (default 10) the way a loaded CI machine
# would: a busy loop on every core, the GL shader cache off, a fresh private
# display per round. Each round's log goes to BUILD/stress/round-N.log; at
# the end every test that failed is listed with how many rounds it failed.
#   scripts/stress-tests.sh [BUILD] [ROUNDS]
set -eu
build=${1:-build}
rounds=${2:-10}
here=$(dirname "$0")
logs="$build/stress"
mkdir -p "$logs"
rm -f "$logs"/round-*.log "$logs/failures.txt"
export MESA_SHADER_CACHE_DISABLE=true

busy=""
stopBusy() {
    for pid in $busy; do kill "$pid" 2>/dev/null || true; done
}
trap stopBusy EXIT
trap 'stopBusy; exit 130' INT TERM
for core in $(seq "$(nproc)"); do
    sh -c 'while :; do :; done' &
    busy="$busy $!"
done

start=$(date +%s)
failedRounds=0
round=1
while [ "$round" -le "$rounds" ]; do
    log="$logs/round-$round.log"
    roundStart=$(date +%s)
    if "$here/run-tests.sh" "$build" >"$log" 2>&1; then
        result=passed
    else
        result=FAILED
        failedRounds=$((failedRounds + 1))
        # ctest's summary: "\t 12 - Suite.Name (Failed)", one line per test.
        sed -n '/^The following tests FAILED:/,$p' "$log" |
            sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\)$/\1/p' >>"$logs/failures.txt"
    fi
    echo "stress: round $round of $rounds $result in $(( $(date +%s) - roundStart )) s ($(grep -o '[0-9]*% tests passed.*' "$log" || echo 'no summary'))"
    round=$((round + 1))
done

echo "stress: $rounds rounds in $(( $(date +%s) - start )) s, $failedRounds with a failure."
if [ -s "$logs/failures.txt" ]; then
    echo "stress: the tests that failed, with how many rounds each failed in (logs in $logs/):"
    sort "$logs/failures.txt" | uniq -c | sort -rn
    exit 1
fi

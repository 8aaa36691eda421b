#!/usr/bin/env bash
# Launch to first frame: the kiosk next to two yardsticks, in one run, interleaved so that the
# machine's load falls on all three alike:
#   bare      a bare Qt Quick window (goal: the kiosk within 1.5x of it)
#   controls  a Material ApplicationWindow with a stack, a label and a button: what the toolkit
#             the kiosk's pages are built from costs before the kiosk does anything
# Usage: bench/startup/startup_bench.sh [build-dir]   (offscreen unless QT_QPA_PLATFORM is set;
#        RUNS=n, 21 by default; medians are reported)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run" ZELBO_FAST_EXIT=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
runs="${RUNS:-21}"

kiosk=("$build/src/zelbo-kiosk" --quit-after-first-frame)
bare=("$build/bench/startup/bare_window")
controls=("$build/bench/startup/bare_controls_window")

time_one() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000 )); }
# One warm-up of each (page cache, font cache), then the measured runs.
time_one "${bare[@]}" >/dev/null; time_one "${controls[@]}" >/dev/null; time_one "${kiosk[@]}" >/dev/null
: >"$home/times"
for _ in $(seq "$runs"); do
  echo "bare $(time_one "${bare[@]}")" >>"$home/times"
  echo "controls $(time_one "${controls[@]}")" >>"$home/times"
  echo "kiosk $(time_one "${kiosk[@]}")" >>"$home/times"
done
/usr/bin/env python3 - "$home/times" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, us = line.split()
    runs.setdefault(name, []).append(int(us) / 1000)
med = {name: statistics.median(values) for name, values in runs.items()}
print(f"launch to first frame, median of {len(runs['kiosk'])} runs:")
print(f"  bare Qt Quick window       : {med['bare']:7.1f} ms")
print(f"  bare Material window       : {med['controls']:7.1f} ms")
print(f"  kiosk                      : {med['kiosk']:7.1f} ms")
print(f"  kiosk / bare Qt Quick      : {med['kiosk'] / med['bare']:7.2f}x (goal <= 1.5x)")
print(f"  kiosk / bare Material      : {med['kiosk'] / med['controls']:7.2f}x")
print(f"  bare Material / bare Quick : {med['controls'] / med['bare']:7.2f}x (the toolkit's own share)")
PY

#!/usr/bin/env bash
# Launch to first frame: the kiosk next to a bare Qt Quick window, in one run. Goal: at most 1.5x.
# Usage: bench/startup/startup_bench.sh [build-dir]   (offscreen unless QT_QPA_PLATFORM is set)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run" ZELBO_FAST_EXIT=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
runs="${RUNS:-15}"

kiosk=("$build/src/zelbo-kiosk" --quit-after-first-frame)
bare=("$build/bench/startup/bare_window")

if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 3 --runs "$runs" -N --export-json "$home/result.json" \
    -n bare "${bare[*]}" -n kiosk "${kiosk[*]}" >/dev/null
  python3 - "$home/result.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
bare, kiosk = r["bare"]["mean"] * 1000, r["kiosk"]["mean"] * 1000
print(f"bare Qt Quick window: {bare:7.1f} ms to first frame")
print(f"kiosk               : {kiosk:7.1f} ms to first frame")
print(f"ratio               : {kiosk / bare:7.2f}x (goal <= 1.5x)")
PY
else
  time_one() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
  tb=0; tk=0
  for _ in $(seq "$runs"); do tb=$((tb + $(time_one "${bare[@]}"))); tk=$((tk + $(time_one "${kiosk[@]}"))); done
  echo "bare: $((tb / runs)) ms, kiosk: $((tk / runs)) ms"
fi

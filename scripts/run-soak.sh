#!/usr/bin/env bash
# The soak run on the build's output (scripts/build.sh first): a busy shop's day in a few minutes
# against real peers, with faults injected (tools/soak/soak.py, docs/reliability.md). CI runs it
# after the tests with the defaults (2.5 minutes of faults, the ci profile, a fixed seed); by hand:
#   scripts/run-soak.sh --minutes 120 --profile long --seed 7 --report soak.json
# ZELBO_SOAK_SEED replaces the seed; later arguments replace the defaults.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELBO_BUILD_DIR:-$root/build}"
exec python3 "$root/tools/soak/soak.py" --build "$build" --minutes 2.5 --profile ci \
  --seed "${ZELBO_SOAK_SEED:-20251}" "$@"

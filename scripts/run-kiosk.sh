#!/usr/bin/env bash
# Installs what is missing, builds, and runs the kiosk in its local demo environment (NATS, object
# store and TEF simulator on 127.0.0.1, a demo store and catalogue; data in .demo/). Arguments go
# to the kiosk (e.g. --api-key=...). ZELBO_DEMO=0 runs the kiosk alone, with its own configuration.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${ZELBO_BUILD_DIR:-$root/build}"
if [ "${ZELBO_DEMO:-1}" = "0" ]; then
  exec "$build/src/zelbo-kiosk" "$@"
fi
# The demo kiosk starts over after 90 s without a touch (README, Settings); an exported value wins.
export ZELBO_IDLE_RESET_SECONDS="${ZELBO_IDLE_RESET_SECONDS:-90}"
exec python3 "$root/tools/demo/run_demo.py" --build "$build" -- "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs the kiosk. Arguments go to the kiosk (e.g. --api-key=...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${ZELBO_BUILD_DIR:-$root/build}"
exec "$build/src/zelbo-kiosk" "$@"

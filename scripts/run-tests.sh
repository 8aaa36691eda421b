#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The tests start their own peers on 127.0.0.1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${ZELBO_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)" "$@"

#!/usr/bin/env bash
# Pictures of the real pages for the README: the customer's pages inside the local demo environment
# (demo store, catalogue, pictures), drawn with real OpenGL under Xvfb (the xcb platform; the
# offscreen platform has no blur), saved as PNG files into docs/screenshots/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${ZELBO_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >/dev/null
out="${1:-$root/docs/screenshots}"
mkdir -p "$out"
demo_dir="$(mktemp -d)"
trap 'rm -rf "$demo_dir"' EXIT
# A screen large enough for the portrait pictures and the landscape ones.
xvfb-run -a -s "-screen 0 1920x1920x24" env QT_QPA_PLATFORM=xcb \
  python3 "$root/tools/demo/run_demo.py" --build "$build" --demo-dir "$demo_dir" \
  --kiosk "$build/tests/ui/zelbo-screenshots" -- --out "$out"

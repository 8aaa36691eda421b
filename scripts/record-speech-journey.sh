#!/usr/bin/env bash
# One order by keyboard alone, spoken by espeak-ng into a WAV file: the introduction, the menu, a
# product, the cart, a card payment and its order number, inside the local demo environment under
# Xvfb. Prints every utterance with its second and the length of the recording.
#   scripts/record-speech-journey.sh [OUT.wav]   (default: speech-journey.wav)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${ZELBO_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >/dev/null
out="${1:-speech-journey.wav}"
demo_dir="$(mktemp -d)"
trap 'rm -rf "$demo_dir"' EXIT
"$root/scripts/record-speech.sh" "$out" env QT_QPA_PLATFORM=xcb \
  python3 "$root/tools/demo/run_demo.py" --build "$build" --demo-dir "$demo_dir" \
  --kiosk "$build/tests/ui/zelbo-speech-journey"

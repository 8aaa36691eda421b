#!/usr/bin/env bash
# Flings of the menu's 5,000-product grid and the memory of its pictures, drawn with real OpenGL
# under Xvfb (the xcb platform) on a portrait screen, against a local S3 server on 127.0.0.1.
# Usage: bench/ui/menu_scroll_bench.sh [build-dir] [-- bench arguments: --pictures N --flings N --rounds N]
# Needs xvfb-run, node and tools/s3-server/node_modules (scripts/install-deps.sh); builds nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build"
if [[ $# -gt 0 && "$1" != "--" ]]; then build="$1"; shift; fi
[[ "${1:-}" == "--" ]] && shift
bench="$build/bench/ui/menu_scroll_bench"
if [[ ! -x "$bench" ]]; then
  echo "no $bench: build the menu_scroll_bench target first" >&2
  exit 1
fi
if [[ ! -d "$root/tools/s3-server/node_modules" ]]; then
  echo "tools/s3-server/node_modules is missing: run scripts/install-deps.sh" >&2
  exit 1
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1080x1920x24" env QT_QPA_PLATFORM=xcb "$bench" "$@"

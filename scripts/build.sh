#!/usr/bin/env bash
# Configures and builds everything into build/ (Release with debug info, Ninja).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELBO_BUILD_DIR:-$root/build}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  # Shared between checkouts of the same tree: paths are hashed relative to the parent folder.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  # The precompiled headers are cacheable only with these relaxations.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# ZELBO_BUILD_BENCH=OFF leaves the benchmarks out (CI, which runs none); unset keeps the folder's choice.
options=()
[[ -n "${ZELBO_BUILD_BENCH:-}" ]] && options+=(-DZELBO_BUILD_BENCH="$ZELBO_BUILD_BENCH")
# ZELBO_DEBUG_INFO=OFF builds without debug information (CI); unset keeps the folder's choice.
[[ -n "${ZELBO_DEBUG_INFO:-}" ]] && options+=(-DZELBO_DEBUG_INFO="$ZELBO_DEBUG_INFO")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ZELBO_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" \
  "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

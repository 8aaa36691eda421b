#!/usr/bin/env bash
# The platform layer for Windows x64: cross-compiled with MinGW-w64 and its tests run under Wine.
# Builds into build-windows/ (ZELBO_WINDOWS_BUILD_DIR), with a Wine prefix of its own inside it, no
# display. Fails when any test fails. Prints the time of each step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELBO_WINDOWS_BUILD_DIR:-$root/build-windows}"

step_started=$SECONDS
step() {
  echo "== $1 ($((SECONDS - step_started)) s so far)"
}

"$root/scripts/install-windows-deps.sh"

wine="$(command -v wine64 || true)"
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine64 not found" >&2; exit 1; }

step "cross build"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELBO_PLATFORM_ONLY=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

# A private prefix, headless: no display, no desktop integration, no crash dialogs, no debug output.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=" 
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  step "Wine prefix"
  "$wine" wineboot -i >/dev/null 2>&1 || true
  "$(dirname "$wine")/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
fi
[ -f "$WINEPREFIX/system.reg" ] || { echo "Wine prefix not created in $WINEPREFIX" >&2; exit 1; }

# A COM port for the printer test: Wine maps COM42 to a file of the build folder.
capture="$build/com42-capture.bin"
: > "$capture"
ln -sfn "$capture" "$WINEPREFIX/dosdevices/com42"
export ZELBO_TEST_COM_PORT=COM42
export ZELBO_TEST_COM_CAPTURE="Z:${capture//\//\\}"

step "tests under Wine"
cd "$build"
ctest --output-on-failure "$@"
step "done"

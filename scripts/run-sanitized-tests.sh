#!/usr/bin/env bash
# Builds the tests with AddressSanitizer + UndefinedBehaviorSanitizer into build-sanitize/ and runs
# them. Debug without optimisation and with line tables only (an optimised sanitizer build takes
# twice as long to compile), readable reports, no benchmarks.
# Assumes the packages are installed (scripts/install-deps.sh). Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELBO_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  # The precompiled headers are cacheable only with these relaxations.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DZELBO_SANITIZE=ON -DZELBO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

# halt_on_error: any finding fails its test. The only suppressions are library noise, listed with
# their reasons in tests/sanitizers/.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0}"

# Left out of this pass, with the reason:
# - crash reporting's own fatal-signal handler and throw hooks (CrashHandlerTest, CrashFilesTest):
#   AddressSanitizer installs its own handlers for the same signals and intercepts the same throw
#   function, so those tests would measure the sanitizer, not the client.
excluded='^(CrashHandlerTest|CrashFilesTest)\.'
cd "$build"
ctest --output-on-failure -j"$(nproc)" -E "$excluded" "$@"

#!/usr/bin/env bash
# Builds the tests with AddressSanitizer + UndefinedBehaviorSanitizer into build-sanitize/ and runs
# them. Line tables only (enough for every frame's file and line), readable reports, no benchmarks.
#
#   run-sanitized-tests.sh [--below-screens] [ctest arguments...]
#
# --below-screens is CI's pass: only the suites below the screens (core, database, domain and
# catalogue, NATS and JetStream, orders, payment, TEF, S3, printer and receipts, crash reports,
# the status page's checks,
# start-up, the parsers' corpus replays), without the QML compiler, since no screen runs.
# Without it every test is built.
# Both without optimisation: with the sanitizers, -O1 doubles the compile time of the heavy files
# (measured on a 2-core machine: 233 s against 114 s for one database file), and the suites spend
# their time waiting on servers and timers, not computing.
# Assumes the packages are installed (scripts/install-deps.sh). Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELBO_SANITIZE_BUILD_DIR:-$root/build-sanitize}"

below_screens=0
if [[ "${1:-}" == "--below-screens" ]]; then
  below_screens=1
  shift
fi
# The suites of the CI pass: executables, and the helpers their tests start.
suites=(core_tests database_tests domain_models_test repository_tests nats_tests nats_events_tests
        order_tests payment_tests tef_tests minio_tests printer_tests receipt_tests
        crash_reporting_tests status_tests app_tests out_of_service_tests speech_tests)
helpers=(order_writer payment_child crash_reporting_helper zelbo-kiosk
         catalogue_events_fuzz_replay log_scrubber_fuzz_replay tef_replies_fuzz_replay
         store_configuration_fuzz_replay sentry_dsn_fuzz_replay s3_xml_fuzz_replay)

launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  # The precompiled headers are cacheable only with these relaxations.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cachegen=ON
(( below_screens )) && cachegen=OFF
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DZELBO_SANITIZE=ON -DZELBO_BUILD_BENCH=OFF -DZELBO_QML_CACHEGEN="$cachegen" "${launcher[@]}" >/dev/null
if (( below_screens )); then
  cmake --build "$build" -j"$(nproc)" --target "${suites[@]}" "${helpers[@]}"
else
  cmake --build "$build" -j"$(nproc)"
fi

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
# The start-up tests run the kiosk itself, whose screens draw pictures: Qt Quick leaves a shown
# picture's texture behind when the application ends (tests/sanitizers/lsan.supp). Qt is built
# without frame pointers, so only the slow unwinder gives LeakSanitizer the frames that name it;
# it costs those few tests seconds each, so they run on their own with it.
kiosk_suites='^app_tests$'
cd "$build"
status=0
if (( below_screens )); then
  labels="$(IFS='|'; echo "^(${suites[*]}|fuzz_replay)\$")"
  ctest --output-on-failure -j"$(nproc)" -L "$labels" -LE "$kiosk_suites" -E "$excluded" "$@" || status=$?
else
  ctest --output-on-failure -j"$(nproc)" -LE "$kiosk_suites" -E "$excluded" "$@" || status=$?
fi
ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0" \
  ctest --output-on-failure -j"$(nproc)" -L "$kiosk_suites" -E "$excluded" "$@" || status=$?
exit "$status"

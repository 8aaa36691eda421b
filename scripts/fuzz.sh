#!/usr/bin/env bash
# Builds one fuzz target with clang (AddressSanitizer + UBSan) into build-fuzz/ and runs it for
# N seconds (default 60) from its seed corpus in tests/fuzz/corpus/<name>/:
#   scripts/fuzz.sh TARGET [seconds]
# TARGET: catalogue_events, log_scrubber, tef_replies, store_configuration, sentry_dsn or s3_xml.
# New inputs go to build-fuzz/corpus/, never into the repository.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: scripts/fuzz.sh TARGET [seconds]}"
seconds="${2:-60}"
# The longest input each target is given: a NATS message's payload, a whole log line of outside text,
# a TEF reply with both receipts, a store configuration, a DSN, an S3 error or location body.
case "$target" in
  catalogue_events) max_len=65536 ;;
  log_scrubber) max_len=1048576 ;;
  tef_replies) max_len=65536 ;;
  store_configuration) max_len=65536 ;;
  sentry_dsn) max_len=2048 ;;
  s3_xml) max_len=16384 ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"
# clang is needed by this script only (libFuzzer), so the test command does not install it.
if ! command -v clang++ >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang
fi
build="${ZELBO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELBO_BUILD_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${ZELBO_FUZZ_JOBS:-2}" --target "${target}_fuzz"
mkdir -p "$build/corpus/$target"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# stdout is dropped: only libFuzzer's report (stderr) matters.
"$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  "$build/corpus/$target" "$root/tests/fuzz/corpus/$target" >/dev/null

#!/usr/bin/env bash
# Runs a command with the machine's real voice (speech-dispatcher with espeak-ng) speaking into a
# WAV file instead of a sound card, under Xvfb:
#   scripts/record-speech.sh OUT.wav COMMAND [ARGS...]
# The command gets a speech-dispatcher of its own (SPEECHD_ADDRESS), stopped at the end, whose ALSA
# output is a file: every utterance is appended to it, and ZELBO_SPEECH_RECORDING names it while the
# command runs (it grows while the voice speaks). Prints the length of what was spoken.
# Needs what scripts/install-deps.sh installs (speech-dispatcher, espeak-ng, Xvfb).
set -euo pipefail
usage="usage: scripts/record-speech.sh OUT.wav COMMAND [ARGS...]"
out="${1:?$usage}"
shift
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
out="$(realpath -m "$out")"

work="$(mktemp -d)"
cleanup() {
  if [ -s "$work/run/speechd.pid" ]; then
    kill "$(cat "$work/run/speechd.pid")" 2>/dev/null || true
  fi
  pkill -f "sd_espeak-ng.*$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/run" "$work/conf"
chmod 700 "$work/run"
raw="$work/speech.raw"
: >"$raw"
# ALSA's file plugin: each time the voice opens the device, its samples are appended to one file.
cat >"$work/home/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "|cat >> $raw"
  format "raw"
}
ASOUND
cp -r /etc/speech-dispatcher/. "$work/conf/"
cat >>"$work/conf/speechd.conf" <<SPEECHD
AudioOutputMethod "alsa"
DefaultModule espeak-ng
SPEECHD

socket="$work/run/speechd.sock"
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" speech-dispatcher -d -t 0 -c unix_socket -S "$socket" \
  -C "$work/conf" -P "$work/run/speechd.pid"
for _ in $(seq 50); do
  [ -S "$socket" ] && break
  sleep 0.1
done
[ -S "$socket" ] || { echo "record-speech: speech-dispatcher did not start" >&2; exit 1; }

status=0
SPEECHD_ADDRESS="unix_socket:$socket" ZELBO_SPEECH_RECORDING="$raw" \
  xvfb-run -a -s "-screen 0 1080x1920x24" "$@" || status=$?

# espeak-ng speaks 16-bit mono at 22,050 Hz: give the samples a WAV header.
python3 - "$raw" "$out" <<'PY'
import sys, wave
raw, out = sys.argv[1], sys.argv[2]
data = open(raw, "rb").read()
with wave.open(out, "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050); w.writeframes(data)
print(f"spoken: {len(data) / 2 / 22050:.1f} s of speech in {out}")
PY
exit $status

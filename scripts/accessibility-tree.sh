#!/usr/bin/env bash
# What a screen reader sees: runs the kiosk under Xvfb on a private session bus with accessibility
# on, prints its accessible tree (AT-SPI) on the welcome page, then presses Tab and Enter as a
# keyboard user would (the start button) and prints the tree of the page that opens.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELBO_BUILD_DIR:-$root/build}"
missing=()
for p in python3-pyatspi at-spi2-core dbus xdotool xvfb xauth; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cat > "$home/run.sh" <<RUN
export HOME="$home" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$build/src/zelbo-kiosk" > "$home/kiosk.log" 2>&1 &
kiosk=\$!
echo "== welcome page"
/usr/bin/python3 "$root/tools/a11y/atspi_tree.py" zelbo-kiosk --wait 30
window=\$(xdotool search --sync --name "Zelbo Self-Service" | head -1)
xdotool windowfocus --sync "\$window"
xdotool key Tab
sleep 0.3
xdotool key Return
sleep 2
echo "== after Tab, Enter"
/usr/bin/python3 "$root/tools/a11y/atspi_tree.py" zelbo-kiosk --wait 10
kill \$kiosk
RUN
dbus-run-session -- xvfb-run -a -s "-screen 0 1080x1920x24" bash "$home/run.sh" 2>/dev/null

#!/usr/bin/env bash
# Installs the Debian packages of the Windows cross build and its test run under Wine (idempotent):
# MinGW-w64 with the POSIX thread model, Wine for 64-bit programs, GoogleTest's sources.
set -euo pipefail

PACKAGES=(g++-mingw-w64-x86-64-posix wine64 googletest cmake ninja-build)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

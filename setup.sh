#!/usr/bin/env bash
# Installs what the build, the tests and the program need, and nothing that is
# already there: a machine that has every package needs no network.
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libmd-dev libpng-dev
  libsdl1.2-dev libsdl-image1.2-dev
  libspeexdsp-dev
  cc65
  clang libclang-rt-14-dev clang-format
  retroarch xvfb xauth dbus
)
# Other scripts name what they need on top (tools/cross-build.sh: the cross compilers).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

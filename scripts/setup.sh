#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing),
# then configures and builds into ./build. Works as root or with sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libqt6svg6
  libcurl4-openssl-dev libsimpleini-dev
  xvfb xauth xdotool x11-utils
  curl nginx
  # The download tests' own https and ftp servers: certificates made with the
  # openssl tool, ftp served by pyftpdlib.
  openssl python3-pyftpdlib
  qt6-tools-dev
  desktop-file-utils appstream dpkg-dev
  # The sanitizer and fuzzing run of scripts/test.sh: clang with libFuzzer's
  # runtime, and llvm-symbolizer for readable reports.
  clang libclang-rt-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

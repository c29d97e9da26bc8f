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
  # The drag source of the drag-and-drop tests hears the target's answers
  # through xcb.
  libxcb1-dev
  # The pictures of the strip (scripts/screenshots.sh): xwd takes them, the
  # system Python writes them, in the one font family they are drawn with.
  x11-apps python3 fonts-dejavu-core
  # Screen-reader and selection tests: the accessibility bus, the system
  # Python's AT-SPI client, a second process that owns the selections.
  at-spi2-core python3-pyatspi dbus-daemon xclip
  # A window manager for the tests of the program on a framing desktop.
  openbox
  # The screen reader a blind user runs, and the speech server it speaks
  # through, whose generic output module the test points at a file.
  orca speech-dispatcher
  # The start-up benchmark watches the window's first frame as another X
  # client, through the Damage extension.
  libxdamage-dev
  # A file system that stops answering, as a dead file server does, for the
  # tests of the real program: a FUSE program of the tests' own.
  libfuse3-dev fuse3
  # Pastes and drops of other programs are read on an X connection of the
  # program's own; the tests bring up a network namespace's loopback (ip) to
  # give it a name server that never answers.
  libxcb1-dev iproute2
  curl nginx
  # The resume benchmark runs wget beside curl over a connection that breaks off.
  wget
  # The test servers: certificates made with openssl, ftp served by
  # pyftpdlib, and a private D-Bus session bus.
  openssl python3-pyftpdlib dbus-daemon
  qt6-tools-dev
  # Designer's form editor library, which a test drives; its CMake package
  # needs Qt's private headers and the OpenGL module's.
  qt6-tools-private-dev qt6-base-private-dev libqt6opengl6-dev
  desktop-file-utils appstream dpkg-dev
  # The Debian packages are checked as Debian checks its own.
  lintian
  # The manual page is checked as lintian checks it.
  man-db groff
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

#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: packages already
# present are skipped, and apt-get update runs once, only when something is missing.
# Usage: scripts/setup.sh [build|ide|test|bench|screenshots|lint|all]   (default: test)
set -euo pipefail

profile=${1:-test}

build_pkgs=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-gfx-dev fonts-dejavu-core
  nettle-dev libjsonparser-dev libcurl4-openssl-dev nlohmann-json3-dev
  python3
)
# ZorvIDE: Qt 6 Widgets, QScintilla, serial port (JSON with member order is in build_pkgs).
ide_pkgs=(
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev qt6-serialport-dev
  libgl-dev libgif-dev
)
# The MIDI import tests read real files (openttd-openmsx, and planetblupi's
# music fetched below), generate fixtures with mido and count with midicsv.
# The owner-only file tests watch each secret being created under strace.
# A project on a FUSE file system without hard links: python3-fusepy runs the
# test's file system (libfuse2 mounts it directly as root); fuse3 brings the
# fusermount that mounts and unmounts it for any other user.
test_pkgs=( mosquitto mosquitto-clients socat strace git clang libclang-rt-14-dev sox midicsv python3-mido openttd-openmsx
            python3-fusepy fuse3 )
bench_pkgs=( lua5.4 luajit lua-cjson hyperfine libbox2d-dev time )
# Screenshots of the windows for a person to look at (scripts/screenshots/).
screenshot_pkgs=( xvfb xauth imagemagick x11-utils )
# Static checks beyond the compilers' warnings (unused functions, style).
lint_pkgs=( cppcheck )

pkgs=("${build_pkgs[@]}")
case "$profile" in
  build) ;;
  ide) pkgs+=("${ide_pkgs[@]}") ;;
  test) pkgs+=("${ide_pkgs[@]}" "${test_pkgs[@]}") ;;
  bench) pkgs+=("${bench_pkgs[@]}") ;;
  screenshots) pkgs+=("${ide_pkgs[@]}" "${screenshot_pkgs[@]}") ;;
  lint) pkgs+=("${lint_pkgs[@]}") ;;
  all) pkgs+=("${ide_pkgs[@]}" "${test_pkgs[@]}" "${bench_pkgs[@]}" "${screenshot_pkgs[@]}" "${lint_pkgs[@]}") ;;
  *) echo "usage: $0 [build|ide|test|bench|screenshots|lint|all]" >&2; exit 1 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# planetblupi's MIDI music for the import tests, unpacked from its package
# into the user's cache without installing it (that would pull in an 18 MB
# soundfont). tests/music/midi looks for it there.
fetch_planetblupi_music() {
  local cache=${XDG_CACHE_HOME:-$HOME/.cache}/zorv/planetblupi-music-midi
  if compgen -G "$cache/usr/share/planetblupi/music/*.mid" >/dev/null; then
    return 0
  fi
  local work
  work=$(mktemp -d)
  echo "setup: fetching planetblupi-music-midi into $cache"
  if ! (cd "$work" && apt-get download -qq planetblupi-music-midi 2>/dev/null); then
    $SUDO apt-get update -qq
    (cd "$work" && apt-get download -qq planetblupi-music-midi)
  fi
  mkdir -p "$cache"
  dpkg-deb -x "$work"/planetblupi-music-midi_*.deb "$cache"
  rm -rf "$work"
}
case "$profile" in
  test|all) fetch_planetblupi_music ;;
esac

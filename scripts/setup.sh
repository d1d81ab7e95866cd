#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: packages already
# present are skipped, and apt-get update runs once, only when something is missing.
# Usage: scripts/setup.sh [build|test|bench]   (default: test)
set -euo pipefail

profile=${1:-test}

build_pkgs=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-gfx-dev
  libssl-dev libjsonparser-dev libcurl4-openssl-dev
  python3
)
test_pkgs=( mosquitto mosquitto-clients socat git clang libclang-rt-14-dev )
bench_pkgs=( lua5.4 luajit hyperfine )

pkgs=("${build_pkgs[@]}")
case "$profile" in
  build) ;;
  test) pkgs+=("${test_pkgs[@]}") ;;
  bench) pkgs+=("${bench_pkgs[@]}") ;;
  all) pkgs+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  *) echo "usage: $0 [build|test|bench|all]" >&2; exit 1 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian 12 package Turfline needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build pkgconf g++ clang libclang-rt-14-dev ccache clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev jq libsodium-dev zlib1g-dev libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev sqlite3
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-translations-l10n
  fonts-ipafont-gothic xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"

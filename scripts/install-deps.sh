#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need; only what is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ lld pkg-config make git
  qt6-base-dev qt6-5compat-dev qt6-translations-l10n libgl-dev
  libsqlite3-dev libzip-dev liborcus-dev libixion-dev libxlsxwriter-dev libfreexl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  unzip zip poppler-utils xvfb xauth xdotool
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need; only what is missing.
# With `--bench`, the packages of the benchmarks' peer runs instead: the office suite's headless
# calculator and its Python bridge, the Boost headers the formula library's headers use, and the
# interpreter that prints the closing table. Those are not needed by anything else, so failing to
# install them only leaves the peers out (the benchmarks say so, as failed lines of the table).
# With `--fuzz`, clang and its fuzzing and sanitizer runtime for `make fuzz`.
set -euo pipefail
packages=(
  cmake ninja-build g++ lld pkg-config make git
  qt6-base-dev qt6-5compat-dev qt6-translations-l10n libgl-dev
  libsqlite3-dev libzip-dev liborcus-dev libixion-dev libxlsxwriter-dev libfreexl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  unzip zip poppler-utils xvfb xauth xdotool adwaita-icon-theme
)
optional=0
if [ "${1:-}" = "--bench" ]; then
  packages=(libreoffice-calc-nogui python3-uno libboost-dev python3)
  optional=1
fi
# With `--fuzz`, what `make fuzz` adds: clang and its runtime of libFuzzer and the sanitizers.
if [ "${1:-}" = "--fuzz" ]; then
  packages=(clang libclang-rt-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ $optional -eq 1 ]; then
  { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } ||
    echo "Not installed: ${missing[*]}; the peer benchmarks will say they could not run."
  exit 0
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what the benchmarks' peer runs need beyond the build: the office suite's headless
# calculator and its Python bridge, and the Boost headers that the formula library's headers use. Only for `make bench`; a failure leaves the peers out (the
# benchmarks say so) and the rest of the benchmarks run.
set -uo pipefail
packages=(libreoffice-calc-nogui python3-uno libboost-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing for the peer benchmarks: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; }; then
  echo "The peer benchmarks' packages could not be installed: their figures will be missing."
fi
exit 0

#!/usr/bin/env bash
# Installs every Debian package the project needs; skips what is present.
set -eu
pkgs=(build-essential cmake pkg-config googletest libgtest-dev libgmock-dev
      libbenchmark-dev libmotif-dev libxt-dev libx11-dev libcrypt-dev
      xvfb xfonts-base iproute2 util-linux clang libclang-rt-dev libpng-dev
      mwm libxtst-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Zephrel. Runs as root (or through
# sudo); packages already present are left alone.
set -euo pipefail

# python3-can reads the frame traces back in a test, as a reader independent of ours;
# python3-matplotlib draws the demo's plot of the axes; pkgconf builds a program against the
# installed package in a test; dpkg-dev and file let CPack find the Debian package's dependencies;
# python3-pytest runs the Python module's tests.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev binutils python3-can
          python3-matplotlib pkgconf dpkg-dev file python3-pytest)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

export DEBIAN_FRONTEND=noninteractive
run_as_root apt-get update
run_as_root apt-get install -y --no-install-recommends "${missing[@]}"

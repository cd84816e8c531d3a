#!/usr/bin/env bash
# Builds the Debian package (build/package/zephrel_*.deb), installs it on this machine with dpkg,
# builds a C program against it with pkg-config and one with CMake, runs them, the installed
# tool and the Python module, and purges the package again. Needs root: it installs into /usr.
# While it is installed the system's library search finds its master libraries, which the loader
# tests must not see, so it runs after the test suites.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

cmake --workflow --preset package
shopt -s nullglob
packages=(build/package/zephrel_*.deb)
if [ ${#packages[@]} -ne 1 ]; then
  echo "expected one package in build/package, found ${#packages[@]}" >&2
  exit 1
fi
package=${packages[0]}

work=$(mktemp -d)
cleanup() {
  dpkg --purge zephrel >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "installing $package"
dpkg -i "$package"

# A program built with pkg-config: the library and its header are where the system finds them.
cc tests/package/consumer/consumer.c $(pkg-config --cflags --libs zephrel) -o "$work/pkg_config_consumer"
"$work/pkg_config_consumer"

# Programs built with CMake's find_package, without being told where the package is.
cmake -S tests/package/consumer -B "$work/cmake" -G Ninja >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"
"$work/cmake/sim_consumer"

# The package's tool.
if command -v zephrel >/dev/null; then
  zephrel --help
else
  decoded=$(zephrel_can_decode "705#05")
  echo "$decoded"
  [ "$decoded" = "705#05  heartbeat node 5: operational" ]
fi

# The package's Python module, found by Debian's python3 with the library where the system has it.
/usr/bin/python3 -c 'import zephrel; assert zephrel.Library().dll_version() == 0x2015; print("python module", zephrel.meaning(125))'

dpkg --purge zephrel
if dpkg-query -W zephrel >/dev/null 2>&1 || [ -n "$(find /usr/lib -name 'libNimbrelW.so*' -print -quit)" ]; then
  echo "the package left files behind" >&2
  exit 1
fi
echo "the Debian package installed, was used and is removed again"

#!/usr/bin/env bash
# Builds the Debian package (build/package/zephrel_*.deb), installs it on this machine with dpkg,
# builds a C program against it with pkg-config and one with CMake, runs them, the installed
# tools and the Python module, purges the package again and checks that it left nothing behind
# (no file, no folder, no byte-code, no module Python imports). Needs root: it installs into /usr.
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

# What the machine holds where the package installs, before it does: every path of the package
# and every folder a path of it stands in, with the entries each folder has. After the purge
# each path that was not there before is gone again, and each folder holds what it held.
dpkg-deb --fsys-tarfile "$package" | tar -t | sed -e 's,^\./,/,' -e 's,/$,,' -e '/^$/d' \
  > "$work/paths"
while read -r path; do
  echo "$path"
  dirname "$path"
done < "$work/paths" | grep -vx / | sort -u > "$work/places"
snapshot() {
  while read -r place; do
    if [ -d "$place" ]; then
      find "$place" -mindepth 1 -maxdepth 1 | sort | sed "s,^,$place contains ,"
    elif [ -e "$place" ] || [ -L "$place" ]; then
      echo "$place exists"
    fi
  done < "$work/places"
}
# A package installed by an earlier run goes first; what no package owns at a place of the
# package is left from something else, and would hide what this purge leaves.
dpkg --purge zephrel >/dev/null 2>&1 || true
while read -r path; do
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! dpkg -S "$path" >/dev/null 2>&1; then
    echo "$path is there before the package is installed and no package owns it: remove it" >&2
    exit 1
  fi
done < "$work/paths"
snapshot > "$work/before"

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
  # The EDS files it ships describe the simulated drives.
  summary=$(zephrel dump 1 --eds /usr/share/zephrel/eds/zephrel_drive_type_1.eds | tail -1)
  echo "$summary"
  [[ "$summary" == *" read, 0 not at their DefaultValue, "* ]]
else
  decoded=$(zephrel_can_decode "705#05")
  echo "$decoded"
  [ "$decoded" = "705#05  heartbeat node 5: operational" ]
fi

# The package's Python module, found by Debian's python3 with the library where the system has it.
/usr/bin/python3 -c 'import zephrel; assert zephrel.Library().dll_version() == 0x2015; print("python module", zephrel.meaning(125))'

# The installed programs: the first look at real drives, here at a simulated drive, and the
# demo's version.
read_drives=$(ZEPHREL_CAN_INTERFACE=virtual zephrel_read_drives 1)
echo "$read_drives"
[[ "$read_drives" == "node 1: vendor "*", position 0" ]]
zephrel_demo --version

# The module's byte-code, which the postinst compiled (and Python, running as root, writes
# itself where it is missing): no file of the package, the purge must remove it all the same.
echo "byte-code of the Python module: $(find /usr/lib/python3/dist-packages/zephrel -name '*.pyc' | wc -l) files"

dpkg --purge zephrel
if dpkg-query -W zephrel >/dev/null 2>&1; then
  echo "the package is still known to dpkg after its purge" >&2
  exit 1
fi
snapshot > "$work/after"
if ! diff "$work/before" "$work/after" > "$work/left"; then
  echo "the purge left files behind (> left, < removed):" >&2
  cat "$work/left" >&2
  exit 1
fi
# Nothing is left that Python would still import, an empty namespace package included.
if import_error=$(cd "$work" && env -u PYTHONPATH /usr/bin/python3 -c 'import zephrel' 2>&1); then
  echo "import zephrel still works after the purge" >&2
  exit 1
fi
if [[ "$import_error" != *"ModuleNotFoundError: No module named 'zephrel'"* ]]; then
  echo "import zephrel after the purge failed otherwise than with ModuleNotFoundError:" >&2
  echo "$import_error" >&2
  exit 1
fi
echo "the Debian package installed, was used and is removed again, leaving nothing behind"

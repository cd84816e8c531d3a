#!/usr/bin/env bash
# Builds Zephrel.dll, Tolvane.DLL, NimbrelW.DLL and the tests for Windows and runs the whole
# suite under Wine, for each architecture given (default: i686 x86_64); then runs the demo under
# Wine once and checks that it prints the result lines of the Linux demo.
#   tools/test-windows.sh [i686|x86_64 ...]
# Wine runs in a fresh prefix of its own, with one wineserver kept up for the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh --windows

architectures=("$@")
[ ${#architectures[@]} -gt 0 ] || architectures=(i686 x86_64)

# No crash debugger: a program that crashes fails its test instead of waiting in winedbg.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d"
WINEPREFIX=$(mktemp -d)
stop_wine() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT
# Persistent, and started before anything else runs in the prefix (wineboot would start a
# server of its own): each test program connects to it instead of starting one.
wineserver -p
wineboot -i >/dev/null 2>&1

for arch in "${architectures[@]}"; do
  bash tools/build-gtest-windows.sh "$arch"
  cmake --workflow --preset "windows-$arch"
done

# The demo: the same result lines as on Linux. The readout lines (two spaces in front) and the
# count of recorded samples follow the real clock and differ between any two runs.
result_lines() {
  tr -d '\r' | grep -v '^  ' | grep -v '^recorded '
}
demo_arch=${architectures[0]}
demo_folder=build/windows-$demo_arch/demo
wine "build/windows-$demo_arch/bin/zephrel_demo.exe" "$(winepath -w "$demo_folder")" \
  | result_lines > "build/windows-$demo_arch/demo-result.txt"
cmake --preset default >/dev/null
cmake --build --preset default --target zephrel_demo
build/default/bin/zephrel_demo build/default/demo | result_lines > build/default/demo-result.txt
diff -u build/default/demo-result.txt "build/windows-$demo_arch/demo-result.txt"
echo "the demo under Wine ($demo_arch) printed the result lines of the Linux demo"

# The Windows serial port code against the simulated slcan adapter: Wine's COM5 is the Linux
# tool's pseudo-terminal, and the Windows master library reads the simulated drives through
# it as the Linux one reads them on the simulated network.
cmake --build --preset default --target zephrel_cli zephrel_read_drives
simulator_output=$(mktemp)
build/default/bin/zephrel simulate --slcan > "$simulator_output" &
simulator=$!
trap 'kill -INT $simulator 2>/dev/null || true; rm -f "$simulator_output" "$WINEPREFIX/dosdevices/com5"; stop_wine' EXIT
for _ in $(seq 100); do grep -q '^slcan adapter on ' "$simulator_output" && break; sleep 0.1; done
ln -sf "$(awk '{print $4; exit}' "$simulator_output")" "$WINEPREFIX/dosdevices/com5"
ZEPHREL_CAN_INTERFACE=slcan:COM5 wine "build/windows-$demo_arch/bin/zephrel_read_drives.exe" 1 2 3 \
  | tr -d '\r' > "build/windows-$demo_arch/read-drives-slcan.txt"
build/default/bin/zephrel_read_drives 1 2 3 > build/default/read-drives.txt
diff -u build/default/read-drives.txt "build/windows-$demo_arch/read-drives-slcan.txt"
kill -INT $simulator
wait $simulator
echo "the master library under Wine ($demo_arch) read the simulated drives through slcan:COM5"

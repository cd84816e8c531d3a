#!/usr/bin/env bash
# Installs the build dependencies, builds the library, the simulated master libraries and the
# demo, and runs the demo against the simulated drives.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zephrel_demo
exec build/default/bin/zephrel_demo "$@"

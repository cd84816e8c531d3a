#!/usr/bin/env bash
# Builds GoogleTest and GoogleMock for Windows from Debian's googletest source package, so that
# find_package(GTest) works in the Windows cross builds.
#   tools/build-gtest-windows.sh ARCH [PREFIX]
# ARCH is i686 or x86_64; PREFIX defaults to build/gtest-windows-ARCH. A prefix that already
# holds a build for the same source and toolchain is left as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?usage: build-gtest-windows.sh i686|x86_64 [prefix]}
case "$arch" in
  i686|x86_64) ;;
  *) echo "unknown architecture: $arch (i686 or x86_64)" >&2; exit 2 ;;
esac
prefix=${2:-$root/build/gtest-windows-$arch}
source_dir=${GTEST_SOURCE_DIR:-/usr/src/googletest}
toolchain=$root/cmake/toolchains/mingw-$arch.cmake

[ -f "$source_dir/CMakeLists.txt" ] || {
  echo "no GoogleTest source in $source_dir (Debian package googletest)" >&2; exit 1; }

# The stamp names what the prefix was built from; a change of either rebuilds it.
stamp="$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown) $(sha256sum "$toolchain" "$root/cmake/toolchains/mingw-common.cmake" | sha256sum | cut -c1-16)"
if [ -f "$prefix/.built-from" ] && [ "$(cat "$prefix/.built-from")" = "$stamp" ]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir" -B "$work" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF \
  -DCMAKE_CXX_STANDARD=17 >/dev/null
cmake --build "$work"
cmake --install "$work" >/dev/null
echo "$stamp" > "$prefix/.built-from"
echo "GoogleTest for $arch Windows in $prefix"

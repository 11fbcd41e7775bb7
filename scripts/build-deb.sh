#!/usr/bin/env bash
# The Linux release as a Debian package: builds the Release tree and writes
# dist/taluvane-zelvo_<version>_<arch>.deb with cpack.
#
#   scripts/build-deb.sh [--test]
#     --test   checks the package (tests/packaging/test_deb.sh): lintian, an install
#              into an empty root whose plug-ins the test hosts load, zelvo, a removal
#
# ZELVO_DEB_BUILD (default build) is the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=0
for arg in "$@"; do
  case "$arg" in
    --test) run_tests=1 ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
build="${ZELVO_DEB_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="taluvane-zelvo_${version}_$(dpkg --print-architecture).deb"
mkdir -p dist
cp "$build/dist/$name" dist/
echo "Debian package: $(pwd)/dist/$name"

if [ "$run_tests" -eq 1 ]; then
  bash tests/packaging/test_deb.sh "dist/$name" "$build"
fi

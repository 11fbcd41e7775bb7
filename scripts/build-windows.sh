#!/usr/bin/env bash
# The Windows (x86-64) build on a fresh Debian 12 machine: installs what is missing,
# builds the libraries from Debian's own sources (cached outside the tree), and
# cross-builds the plug-ins, the zelvo tool and the tests with mingw-w64.
#
#   scripts/build-windows.sh [--test] [--dist]
#     --test   runs the suites under Wine (the dialog test in a virtual X server)
#     --dist   writes dist/taluvane-zelvo-<version>-win64.zip and the installer
#              dist/taluvane-zelvo-<version>-win64-setup.exe (with --test, tested too)
#
# ZELVO_WIN64_BUILD (default build-win64) is the build folder. ZELVO_LINUX_ZELVO
# names a Linux zelvo built from these sources, which renders the references the
# Windows plug-ins are compared with; without it one is built in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=0
make_dist=0
for arg in "$@"; do
  case "$arg" in
    --test) run_tests=1 ;;
    --dist) make_dist=1 ;;
    *) echo "usage: $0 [--test] [--dist]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
prefix=$(bash scripts/windows/build-deps.sh)
build="${ZELVO_WIN64_BUILD:-build-win64}"

linux_zelvo="${ZELVO_LINUX_ZELVO:-}"
if [ -z "$linux_zelvo" ]; then
  echo "== Linux zelvo for the reference renders"
  cmake -S . -B "$build/linux-tool" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_BUILD_TESTS=OFF \
    -DZELVO_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build/linux-tool" --target zelvo
  linux_zelvo="$build/linux-tool/tools/zelvo/zelvo"
fi

# Every Windows program of the build's test listings and of the suites runs in one
# Wine server, kept until this script ends. The tests get one virtual display for
# the windows they open, named before the server starts: Wine's desktop opens in it.
xvfb_pid=""
display_file=$(mktemp)
end_session() {
  bash scripts/windows/wine-server.sh stop
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -f "$display_file"
}
trap end_session EXIT
# Stopped from outside (a CI timeout, Ctrl+C), it still ends the server.
trap 'exit 130' INT
trap 'exit 143' TERM
if [ "$run_tests" -eq 1 ]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$display_file")"
fi
bash scripts/windows/wine-server.sh start

echo "== Windows build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZELVO_WIN64_PREFIX="$prefix" \
  -DZELVO_BUILD_BENCH=OFF -DZELVO_LINUX_ZELVO="$(realpath "$linux_zelvo")"
cmake --build "$build"

if [ "$run_tests" -eq 1 ]; then
  echo "== Windows tests under Wine"
  # The one test that opens the real file dialog runs only when asked.
  ZELVO_SYSTEM_DIALOG_TEST=1 ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
fi

if [ "$make_dist" -eq 1 ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  stage="$build/dist-stage"
  rm -rf "$stage"
  cmake --install "$build" --component plugins --strip --prefix "$stage/Taluvane Zelvo" >/dev/null
  # --strip covers the CLAP library only; the bundle's copy is stripped alike.
  x86_64-w64-mingw32-strip "$stage/Taluvane Zelvo/VST3/Taluvane Zelvo.vst3/Contents/x86_64-win/Taluvane Zelvo.vst3"
  cp LICENSE "$stage/Taluvane Zelvo/LICENSE.txt"
  cp scripts/windows/INSTALL.txt "$stage/Taluvane Zelvo/INSTALL.txt"
  mkdir -p dist
  archive="$(pwd)/dist/taluvane-zelvo-$version-win64.zip"
  rm -f "$archive"
  (cd "$stage" && cmake -E tar cf "$archive" --format=zip "Taluvane Zelvo")
  echo "Release archive: $archive"
  installer="$(pwd)/dist/taluvane-zelvo-$version-win64-setup.exe"
  makensis -V2 -DVERSION="$version" -DSTAGE="$(realpath "$stage/Taluvane Zelvo")" \
    -DOUTFILE="$installer" packaging/windows/installer.nsi
  echo "Installer: $installer"
  if [ "$run_tests" -eq 1 ]; then
    echo "== The installer under Wine"
    # In the display the suites ran in, in the same Wine server.
    bash tests/packaging/test_installer.sh "$installer" "$build"
  fi
fi

#!/usr/bin/env bash
# Takes a picture of the editor as a host shows it, in an X server of its own:
# scripts/editor-screenshot.sh [OUT.png [WIDTH HEIGHT]] (default docs/editor.png at
# 840 x 518; a size is asked of the editor as a host's resize). Builds what it needs
# into build/ first.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/editor.png}"
size=("${@:2}")
bash scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target editor_screenshot
mkdir -p "$(dirname "$out")"
bash tests/window/run_in_xvfb.sh build/tests/editor_screenshot "$out" "${size[@]}"

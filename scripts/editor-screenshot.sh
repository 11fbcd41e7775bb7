#!/usr/bin/env bash
# Takes a picture of the editor as a host shows it, in an X server of its own:
# scripts/editor-screenshot.sh [OUT.png [WIDTH HEIGHT]] (default docs/editor.png at
# 1400 x 858; the size is asked of the editor as a host's resize). Builds what it
# needs into build/ first.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/editor.png}"
width="${2:-1400}"
height="${3:-858}"
bash scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target editor_screenshot
mkdir -p "$(dirname "$out")"
# A screen that holds the whole window.
screen_width=$((width > 1856 ? width + 64 : 1920))
screen_height=$((height > 1016 ? height + 64 : 1080))
export XVFB_SCREEN="${screen_width}x${screen_height}x24"
bash tests/window/run_in_xvfb.sh build/tests/editor_screenshot "$out" "$width" "$height"

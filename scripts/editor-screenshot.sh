#!/usr/bin/env bash
# Takes a picture of the editor as a host shows it, in an X server of its own:
# scripts/editor-screenshot.sh [OUT.png] (default docs/editor.png). Builds what it
# needs into build/ first.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/editor.png}"
bash scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target editor_screenshot
mkdir -p "$(dirname "$out")"
bash tests/window/run_in_xvfb.sh build/tests/editor_screenshot "$out"

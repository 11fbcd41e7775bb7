#!/usr/bin/env bash
# Builds the zelvo tool and shows what the instrument makes of its built-in sample.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_BUILD_TESTS=OFF \
  -DZELVO_BUILD_BENCH=OFF >/dev/null
cmake --build build --target zelvo

echo "zelvo analyze (the built-in sample):"
./build/tools/zelvo/zelvo analyze

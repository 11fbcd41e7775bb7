#!/usr/bin/env bash
# Renders the README's example of sync, the built-in stab looped on every beat at
# 120 and at 140 bpm, and draws both renders' spectrograms (sox) one above the
# other: scripts/tempo-example.sh [OUT.png] (default docs/tempo.png). Builds zelvo
# into build/ first.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/tempo.png}"
bash scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target zelvo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tempo in 120 140; do
  build/tools/zelvo/zelvo render --set sync=1 --set loop=on --note 60:0:4 --length 4 \
    --tempo "$tempo" -o "$work/$tempo.wav" >/dev/null
  beat=$(awk "BEGIN { printf \"%.3f\", 60 / $tempo }")
  sox -V1 "$work/$tempo.wav" -n remix 1 rate 16k spectrogram -x 720 -y 90 -z 70 -c "" \
    -t "--tempo $tempo: the stab (sync=1) on every beat, $beat s apart" -o "$work/$tempo.png"
done
mkdir -p "$(dirname "$out")"
convert "$work/120.png" "$work/140.png" -append -colors 64 "$out"
echo "$out"

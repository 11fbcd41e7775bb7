#!/usr/bin/env bash
# Builds the plug-ins and installs them where hosts look for them, then builds the
# zelvo tool and renders a short demo of the instrument: the built-in sample
# playing a few chords through the "MPC-60 PUNCH" preset.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zelvo zelvo_plugin_module
cmake --install build --component plugins >/dev/null
clap_dir=$(sed -n 's/^ZELVO_CLAP_INSTALL_DIR:PATH=//p' build/CMakeCache.txt)
vst3_dir=$(sed -n 's/^ZELVO_VST3_INSTALL_DIR:PATH=//p' build/CMakeCache.txt)
echo "CLAP plug-in installed to $clap_dir/Taluvane Zelvo.clap"
echo "VST3 plug-in installed to $vst3_dir/Taluvane Zelvo.vst3"

mkdir -p out
zelvo=./build/tools/zelvo/zelvo
chords=()
for start in 0 0.6 1.2 1.8; do
  case $start in
    0) notes="60 63 67" ;;
    0.6) notes="58 62 65" ;;
    1.2) notes="56 60 63" ;;
    *) notes="55 59 62 67" ;;
  esac
  for note in $notes; do chords+=(--note "$note:$start:0.5:0.6"); done
done
"$zelvo" render --preset "MPC-60 PUNCH" "${chords[@]}" --set out_gain=-3 --length 3 -o out/demo.wav
echo "Demo written to $(pwd)/out/demo.wav"

#!/usr/bin/env bash
# Sets up, builds the plug-ins (VST3 and LV2) and plenth-master in Release, installs the
# plug-ins into ~/.vst3 and ~/.lv2, then masters a generated demo song to each seed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# tests and benchmarks need what only the test set-up installs
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPLENTH_PLUGIN=ON -DPLENTH_TOOLS=ON -DPLENTH_TESTS=OFF -DPLENTH_BENCHMARKS=OFF -DPLENTH_INSTALL_PLUGIN=ON
cmake --build build --target Plenth_VST3 Plenth_LV2 plenth-master plenth-demo-song

echo
echo "KOV Plenth is installed at: $HOME/.vst3/KOV Plenth.vst3 and $HOME/.lv2/KOV Plenth.lv2"
echo
echo "The demo: a generated 30-second song, mastered by plenth-master to each seed (build/demo/)"
mkdir -p build/demo
build/plenth-demo-song build/demo/demo-song.wav 30
for seed in streaming balanced club; do
    build/plenth-master --force --seed "$seed" -o build/demo --plot "build/demo/demo-song-$seed.png" build/demo/demo-song.wav
done

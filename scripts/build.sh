#!/usr/bin/env bash
# Sets up, builds the plug-ins (VST3, LV2 and CLAP) and plenth-master in Release, installs the
# plug-ins into ~/.vst3, ~/.lv2 and ~/.clap, then masters a generated demo song to each seed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# the CLAP's headers from Debian's sources (none: everything else is built)
clap_include=$(bash scripts/clap-headers.sh build/clap)
targets=(Plenth_VST3 Plenth_LV2 plenth-master plenth-demo-song)
[ -z "$clap_include" ] || targets+=(Plenth_CLAP)

# tests and benchmarks need what only the test set-up installs
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENTH_CLAP_INCLUDE="$clap_include" \
      -DPLENTH_PLUGIN=ON -DPLENTH_TOOLS=ON -DPLENTH_TESTS=OFF -DPLENTH_BENCHMARKS=OFF -DPLENTH_INSTALL_PLUGIN=ON
cmake --build build --target "${targets[@]}"

echo
echo "KOV Plenth is installed at: $HOME/.vst3/KOV Plenth.vst3 and $HOME/.lv2/KOV Plenth.lv2"
[ -z "$clap_include" ] || echo "                        and $HOME/.clap/KOV Plenth.clap"
echo
echo "The demo: a generated 30-second song, mastered by plenth-master to each seed (build/demo/)"
mkdir -p build/demo
build/plenth-demo-song build/demo/demo-song.wav 30
for seed in streaming balanced club; do
    build/plenth-master --force --seed "$seed" -o build/demo --plot "build/demo/demo-song-$seed.png" build/demo/demo-song.wav
done

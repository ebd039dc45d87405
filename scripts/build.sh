#!/usr/bin/env bash
# Sets up, builds the plug-in in Release and installs it into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# the plug-in alone: tests and tools need what only the test set-up installs
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENTH_TESTS=OFF -DPLENTH_TOOLS=OFF
cmake --build build --target Plenth_VST3

echo
echo "KOV Plenth is installed at: $HOME/.vst3/KOV Plenth.vst3"

#!/usr/bin/env bash
# Builds the Debian package, kov-plenth_VERSION_amd64.deb, into dist/: the plug-ins for
# /usr/lib/vst3, /usr/lib/lv2 and /usr/lib/clap, plenth-master for /usr/bin with its man page, and the
# licences, with the library dependencies worked out by dpkg-shlibdeps. Then lintian's view
# of it, if lintian is there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --package
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

clap_include=$(bash scripts/clap-headers.sh build/clap)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLENTH_PLUGIN=ON -DPLENTH_TOOLS=ON -DPLENTH_CLAP_INCLUDE="$clap_include" \
      -DPLENTH_TESTS=OFF -DPLENTH_BENCHMARKS=OFF -DPLENTH_INSTALL_PLUGIN=OFF
cmake --build build-package
(cd build-package && cpack -G DEB -B "$PWD/../dist")
rm -rf dist/_CPack_Packages
deb=$(ls dist/kov-plenth_*_amd64.deb)
echo
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
echo
echo "lintian:"
lintian --info "$deb" || true
echo
echo "The package: $deb"

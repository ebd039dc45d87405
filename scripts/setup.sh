#!/usr/bin/env bash
# Installs what the build needs on Debian 12, once: Debian's packages (with --tests also
# those the tests and the real-host check use, with --package those that build and check the
# Debian package), then the pinned font packages from npm.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config ccache git ca-certificates
          juce-modules-source juce-tools libsndfile1-dev
          libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
          libxinerama-dev libxcursor-dev libxext-dev libgl-dev libpng-dev libjpeg-dev)
if [ "${1:-}" = "--package" ]; then
    packages+=(dpkg-dev file lintian)
fi
if [ "${1:-}" = "--tests" ]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev
               xvfb xauth ardour ffmpeg sox clang-format lilv-utils liblilv-dev
               clang-14 libclang-rt-14-dev)
fi
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -f package-lock.json ] && [ ! -d node_modules ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi

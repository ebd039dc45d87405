#!/usr/bin/env bash
# Installs what the build needs on Debian 12, once: Debian's packages (with --tests also
# those the tests and the real-host check use, with --package those that build and check the
# Debian package, with --windows those that cross-build, package and run the Windows VST3),
# then the pinned font packages from npm. Nothing under /etc/apt is written.
set -euo pipefail
cd "$(dirname "$0")/.."

# make: GCC's link-time optimisation runs its parallel jobs through it (without it, serially)
# dpkg-dev: dpkg-source unpacks the Debian source package the CLAP's headers come from
packages=(cmake ninja-build g++ make pkg-config ccache git ca-certificates help2man dpkg-dev
          juce-modules-source juce-tools libsndfile1-dev libtag1-dev libsoxr-dev libcli11-dev
          libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
          libxinerama-dev libxcursor-dev libxext-dev libgl-dev libpng-dev libjpeg-dev)
for mode in "$@"; do
    case "$mode" in
        --package) packages+=(file lintian) ;;
        --tests) packages+=(libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev
                            xvfb xauth ardour ffmpeg sox clang-format lilv-utils liblilv-dev libxdamage-dev
                            clang-14 libclang-rt-14-dev fusefat dosfstools parallel openssh-client libwrap0 qtractor) ;;
        --windows) packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
                              nsis zip wine wine64 xvfb xauth ffmpeg
                              librsvg2-bin icoutils xdotool libutfcpp-dev) ;;
    esac
done
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -f package-lock.json ] && [ ! -d node_modules ]; then
    # npm's download cache (and its log) in a folder of its own, removed again: the fonts go
    # into node_modules/ and nothing into the user's home
    npm_cache=$(mktemp -d)
    npm ci --no-audit --no-fund --no-update-notifier --loglevel=error --cache "$npm_cache"
    rm -rf "$npm_cache"
fi

# The cluster recipe's test talks to an sshd of its own: Debian's, unpacked into the project
# from the package of the client's version and never installed, since an installed one would
# start serving the machine.
if [[ " $* " == *" --tests "* ]] && [ ! -x .cache/openssh-server/usr/sbin/sshd ]; then
    download=$(mktemp -d)
    (cd "$download" && apt-get download -qq "openssh-server=$(dpkg-query -W -f='${Version}' openssh-client)" 2>/dev/null)
    mkdir -p .cache/openssh-server
    dpkg-deb -x "$download"/openssh-server_*.deb .cache/openssh-server
    rm -rf "$download"
fi

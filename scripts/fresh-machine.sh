#!/usr/bin/env bash
# Tries the README's two commands as a new user would: in a clean Debian 12 root made afresh
# with debootstrap (minbase), each in a fresh clone of this repository's HEAD, one after the
# other in the order given (default: build, then test), and prints how long each took. Slow
# (it installs everything over the network), so it is not part of CI.
# Usage, as root: bash scripts/fresh-machine.sh [ROOT_DIR] [build|test ...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-/tmp/plenth-fresh-root}
steps=("${@:2}")
[ ${#steps[@]} -gt 0 ] || steps=(build test)
repo=$PWD

# nothing of an earlier run may remain
for fs in dev/pts dev sys proc; do umount -l "$root/$fs" 2>/dev/null || true; done
rm -rf "$root"
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
debootstrap --variant=minbase bookworm "$root" # debootstrap's own default mirror
# Behind a proxy with its own certificate authority, npm and apt over https need the same trust.
mkdir -p "$root/usr/local/share/ca-certificates" "$root/etc/ssl/certs"
cp -a /etc/ssl/certs/. "$root/etc/ssl/certs/"
cp /etc/resolv.conf "$root/etc/resolv.conf"

for fs in proc sys dev dev/pts; do
    mountpoint -q "$root/$fs" || mount --bind "/$fs" "$root/$fs"
done
trap 'for fs in dev/pts dev sys proc; do umount -l "$root/$fs" 2>/dev/null || true; done' EXIT

run_in_root() { # name, command
    echo "== $1: a fresh clone, then '$2' in the clean root"
    rm -rf "$root/work/$1"
    mkdir -p "$root/work"
    git clone -q "$repo" "$root/work/$1"
    local start=$SECONDS
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        bash -c "cd /work/$1 && $2"
    echo "== $1: '$2' passed in $((SECONDS - start)) s"
}

for step in "${steps[@]}"; do
    run_in_root "$step" "bash scripts/$step.sh"
done

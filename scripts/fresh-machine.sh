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

source scripts/clean-root.sh
clean_root "$root"

run_in_root() { # name, command
    echo "== $1: a fresh clone, then '$2' in the clean root"
    rm -rf "$root/work/$1"
    mkdir -p "$root/work"
    git clone -q "$repo" "$root/work/$1"
    local start=$SECONDS
    in_root "cd /work/$1 && $2"
    echo "== $1: '$2' passed in $((SECONDS - start)) s"
}

for step in "${steps[@]}"; do
    run_in_root "$step" "bash scripts/$step.sh"
done

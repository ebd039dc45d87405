#!/usr/bin/env bash
# Tries the README's two commands as a new user would: in a clean Debian 12 root made afresh
# with debootstrap (minbase), each in a fresh clone of this repository's HEAD, one after the
# other in the order given (default: build, then test), and prints how long each took. The
# test command must leave apt's configuration and the home folder as they were: both are
# listed before and after it and compared (the packages it installs are outside them). Slow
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

# every file and folder under /etc/apt and the home folder, with its size and time of change
listing() {
    in_root "find /etc/apt /root -printf '%p %y %s %T@\\n' | sort"
}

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
    mkdir -p "$root/work"
    if [ "$step" = test ]; then listing > "$root/work/before-test.txt"; fi
    run_in_root "$step" "bash scripts/$step.sh"
    if [ "$step" = test ]; then
        listing > "$root/work/after-test.txt"
        if ! diff -u "$root/work/before-test.txt" "$root/work/after-test.txt"; then
            echo "== the test command changed /etc/apt or the home folder (above)"
            exit 1
        fi
        echo "== /etc/apt and the home folder are as they were before the test command"
    fi
done

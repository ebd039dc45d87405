#!/usr/bin/env bash
# Sourced by the scripts that try things as on a new machine: clean_root ROOT makes a clean
# Debian 12 root afresh with debootstrap (minbase), with this machine's certificates and name
# server, mounts what programs in it need and unmounts them on exit; in_root COMMAND runs a
# command in it with a clean environment. As root.

clean_root() {
    root=$1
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
}

in_root() {
    # The root is bound onto itself in a mount namespace of the command's own, so that in it "/"
    # is a mount point as on a real machine (unshare --mount needs one to make mounts private).
    unshare --mount --propagation private bash -c 'mount --rbind "$0" "$0" && exec chroot "$0" "$@"' "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive bash -c "$1"
}

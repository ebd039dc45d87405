#!/usr/bin/env bash
# Fetches Debian's source packages named into the current folder, from the same archives and
# suites this machine's apt installs from (its sources under /etc/apt, the security suite
# with them), without writing anything under /etc/apt: a source list of deb-src entries and
# its package lists are kept in the folder given as the first argument.
# Usage: bash scripts/debian-sources.sh APT_DIR PACKAGE...
set -euo pipefail
apt_dir=$(realpath -m "$1")
shift

# where this machine's apt reads its sources
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"

rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial"
# one-line entries: each "deb" line again as "deb-src", options and all
as_source_lines() { sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$1"; }
# deb822 stanzas: the same stanza for source packages
as_source_stanzas() { sed 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$1"; }

[ -f "$list" ] && as_source_lines "$list" > "$apt_dir/sources.list"
touch "$apt_dir/sources.list"
for file in "$parts"*.list; do
    [ -f "$file" ] && as_source_lines "$file" > "$apt_dir/sources.list.d/$(basename "$file")"
done
for file in "$parts"*.sources; do
    [ -f "$file" ] && as_source_stanzas "$file" > "$apt_dir/sources.list.d/$(basename "$file")"
done

options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
         -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
         -o APT::Sandbox::User="$(id -un)")
fail() {
    echo "The Windows part needs Debian's source packages ($*), which this machine's apt sources do not give" \
         "(see $apt_dir/*.log); PLENTH_SKIP_WINDOWS=1 leaves it out." >&2
    exit 1
}
apt-get "${options[@]}" update -qq >"$apt_dir/update.log" 2>&1 || fail "$@"
# Each file of a source package on its own, checked against the hash the signed index gives,
# for an archive that hands out the package but not the upstream signature of its tarball
# (an .asc it lists): unpacked without that signature, said in one line.
fetch_file_by_file() { # PACKAGE VERSION
    local uri name size hash
    # the files the failed attempt did not leave here
    while read -r uri name size hash; do
        if ! /usr/lib/apt/apt-helper download-file "${uri//\'/}" "$name" "$hash" >>"$apt_dir/source.log" 2>&1; then
            [[ $name == *.asc ]] || return 1
            echo "$1 $2: the archive does not give $name, the upstream signature; unpacked without it" >&2
        fi
    done < <(apt-get "${options[@]}" source --print-uris -qq "$1=$2" | grep "^'")
    # every file here was checked against the index; --no-check passes over the missing signature
    dpkg-source --no-check -x "$1_${2#*:}.dsc" >>"$apt_dir/source.log" 2>&1
}

for package in "$@"; do
    # the newest version first (a security update's); an archive that lists a version but
    # cannot hand it out leaves the next newest, said in one line
    versions=$(apt-cache "${options[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -ruV)
    fetched=""
    for version in $versions; do
        if apt-get "${options[@]}" source -qq "$package=$version" >>"$apt_dir/source.log" 2>&1 \
           || fetch_file_by_file "$package" "$version"; then
            fetched=$version
            break
        fi
    done
    [ -n "$fetched" ] || fail "$package"
    [ "$fetched" = "$(echo "$versions" | head -n 1)" ] \
        || echo "$package: $(echo "$versions" | head -n 1) is listed but could not be fetched; built from $fetched" >&2
done

#!/usr/bin/env bash
# lint-packages.sh FOLDER - checks the Debian packages in FOLDER (made by cpack -G DEB) as a
# distribution would: lintian finds no error, and the desktop entry and the AppStream data in
# the tagsmith package pass desktop-file-validate and appstreamcli validate.
set -euo pipefail
folder=${1:?usage: lint-packages.sh FOLDER}
shopt -s nullglob
packages=("$folder"/*.deb)
[ ${#packages[@]} -gt 0 ] || { echo "lint-packages.sh: no .deb in $folder" >&2; exit 1; }

# Warnings are shown; an error fails.
lintian --fail-on error --tag-display-limit 0 "${packages[@]}"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for package in "${packages[@]}"; do dpkg-deb -x "$package" "$root"; done
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net --explain "$root"/usr/share/metainfo/*.metainfo.xml
echo "packages lint clean: $(basename -a "${packages[@]}" | tr '\n' ' ')"

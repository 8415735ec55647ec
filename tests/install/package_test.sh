#!/usr/bin/env bash
# package_test.sh BUILD SCRATCH SOURCE VERSION CC
# Builds the Debian packages from the build folder with cpack, unpacks them into a scratch root
# and checks what each holds, their versions and dependencies, and that the unpacked programs
# and the Rendek example run from there. Leaves the packages in SCRATCH/out for the linters.
set -euo pipefail
build=$1 scratch=$2 source=$3 version=$4 cc=$5

fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/root"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(tail -5 "$scratch/cpack.log")"
arch=$(dpkg --print-architecture)

# One version for all three, the project's; each package depends on what its binaries link.
declare -A deb
for package in tagsmith librendek1 librendek-dev; do
  deb[$package]=$scratch/out/${package}_${version}_${arch}.deb
  [ -f "${deb[$package]}" ] || fail "no ${package}_${version}_${arch}.deb: $(ls "$scratch/out")"
  [ "$(dpkg-deb -f "${deb[$package]}" Version)" = "$version" ] || fail "$package has version $(dpkg-deb -f "${deb[$package]}" Version)"
  dpkg-deb -x "${deb[$package]}" "$scratch/root"
  dpkg-deb -c "${deb[$package]}" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$scratch/$package.files"
done
[ "$(ls "$scratch/out"/*.deb | wc -l)" -eq 3 ] || fail "more packages than three: $(ls "$scratch/out")"
depends() { dpkg-deb -f "${deb[$1]}" Depends; }
# depends_on PACKAGE PATTERN: an extended regular expression for one entry of Depends.
depends_on() {
  depends "$1" | tr ',' '\n' | sed 's/^ *//' | grep -Eqx "$2" || fail "$1 does not depend on '$2': $(depends "$1")"
}
depends_on tagsmith "librendek1 \(= $version\)"
depends_on tagsmith 'libqt6widgets6 \(>= [^)]+\)'
depends_on tagsmith 'libc6 \(>= [^)]+\)'
depends_on librendek1 'libusb-1\.0-0 \(>= [^)]+\)'
depends_on librendek1 'libpng16-16 \(>= [^)]+\)'
depends_on librendek-dev "librendek1 \(= $version\)"
dpkg-deb -I "${deb[librendek1]}" shlibs | grep -qx "librendek 1 librendek1 (>= $version)" ||
  fail "librendek1 has no shlibs entry for librendek.so.1"

# What each package holds; a file in two packages would stop dpkg.
expect() {
  local package=$1 pattern
  shift
  for pattern in "$@"; do
    grep -Eqx "$pattern" "$scratch/$package.files" || fail "$package lacks $pattern"
  done
}
expect tagsmith /usr/bin/tagsmith /usr/bin/tagsmith-cli /usr/bin/tagsmith-virtual-printer \
  '/usr/lib/libtarvek\.so\.1' '/usr/lib/libolmira\.so\.1' '/usr/lib/tagsmith/tagsmith-pictures\.so' \
  /usr/share/tagsmith/files/TagsmithForLabelLanguage.ini /usr/share/tagsmith/icons/icon.ico \
  /usr/share/tagsmith/profiles/qa.profile \
  /usr/share/applications/tagsmith.desktop /usr/share/metainfo/org.tagsmith.tagsmith.metainfo.xml \
  /usr/lib/udev/rules.d/70-tagsmith-printers.rules '/usr/lib/systemd/user/tagsmith-virtual-printer@\.service' \
  /usr/share/man/man1/tagsmith.1.gz /usr/share/man/man1/tagsmith-cli.1.gz \
  /usr/share/man/man1/tagsmith-virtual-printer.1.gz \
  /usr/share/doc/tagsmith/copyright /usr/share/doc/tagsmith/changelog.gz
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/tagsmith.png
  expect tagsmith "$icon"
  # A PNG of that size: the signature, then the header's width and height.
  [ "$(head -c 8 "$scratch/root$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
  [ "$(od -An -tu1 -j16 -N8 "$scratch/root$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')" = "${size}x${size}" ] ||
    fail "$icon is not ${size}x${size}"
done
expect librendek1 '/usr/lib/librendek\.so\.1' '/usr/lib/librendek\.so\.1\..*' '/usr/lib/libzemoio\.so\.1' \
  /usr/share/doc/librendek1/copyright /usr/share/doc/librendek1/changelog.gz
expect librendek-dev /usr/include/rendek.h /usr/lib/librendek.so /usr/lib/pkgconfig/rendek.pc \
  /usr/share/doc/librendek-dev/examples/print_label.c /usr/share/doc/librendek-dev/copyright
# Everything `cmake --install` puts in a prefix is in one package (shell completion among it).
cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" || fail "cmake --install (see $scratch/install.log)"
(cd "$scratch/prefix" && find . ! -type d | sed 's|^\.|/usr|' | sort) >"$scratch/installed.files"
sort "$scratch"/{tagsmith,librendek1,librendek-dev}.files >"$scratch/packaged.files"
missing=$(comm -23 "$scratch/installed.files" "$scratch/packaged.files" || true)
[ -z "$missing" ] || fail "installed but in no package: $missing"
completion=$(grep -E '^/usr/share/(bash-completion|zsh|fish)/' "$scratch/installed.files" || true)
for file in $completion; do expect tagsmith "$file"; done
duplicates=$(sort "$scratch"/{tagsmith,librendek1,librendek-dev}.files | uniq -d)
[ -z "$duplicates" ] || fail "in two packages: $duplicates"
# A link for the linker or a header; the tool's private module folder holds modules, not links.
stray=$(grep -h -e '\.so$' -e '^/usr/include/' "$scratch/tagsmith.files" "$scratch/librendek1.files" |
  grep -v '^/usr/lib/tagsmith/' || true)
[ -z "$stray" ] || fail "development files outside librendek-dev: $stray"

# The version is one: the changelog's newest entry, the AppStream release and the tool's own.
zcat "$scratch/root/usr/share/doc/tagsmith/changelog.gz" | head -1 | grep -q "^tagsmith ($version) " ||
  fail "the changelog's newest entry is not $version"
grep -q "<release version=\"$version\"" "$scratch/root/usr/share/metainfo/org.tagsmith.tagsmith.metainfo.xml" ||
  fail "the AppStream data has no release $version"
grep -qx "_Version=V$version" <(tr -d '\r' <"$scratch/root/usr/share/tagsmith/files/TagsmithForLabelLanguage.ini") ||
  fail "the language file's _Version is not V$version"

# The unpacked programs run on the unpacked libraries, with nothing of the build around them.
clean_env=(env -u LD_LIBRARY_PATH -u TAGSMITH_HOME -u TAGSMITH_TARVEK_LIBRARY HOME="$scratch/home" QT_QPA_PLATFORM=offscreen)
mkdir -p "$scratch/home"
for program in tagsmith tagsmith-cli; do
  out=$("${clean_env[@]}" "$scratch/root/usr/bin/$program" --version) || fail "$program --version exited with $?"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out'"
  # Rendek is loaded at run time, for a CPCL printer only: checked with one below.
  resolved=$("${clean_env[@]}" ldd "$scratch/root/usr/bin/$program" | awk '$1 == "libzemoio.so.1" {print $3}')
  [ "$(realpath "$resolved")" = "$(realpath "$scratch/root/usr/lib/libzemoio.so.1")" ] ||
    fail "$program takes libzemoio.so.1 from '$resolved', not from the unpacked packages"
done

# The example as a user of librendek-dev builds it, printing on the unpacked virtual printer.
export PKG_CONFIG_PATH=$scratch/root/usr/lib/pkgconfig
flags=$(pkg-config --cflags --libs rendek) || fail "pkg-config does not find the unpacked rendek.pc"
# shellcheck disable=SC2086
"$cc" -o "$scratch/print_label" "$scratch/root/usr/share/doc/librendek-dev/examples/print_label.c" $flags \
  -Wl,-rpath,"$scratch/root/usr/lib" || fail "the example does not build against the unpacked librendek-dev"
"${clean_env[@]}" "$scratch/root/usr/bin/tagsmith-virtual-printer" --listen 127.0.0.1:0 \
  --transcript "$scratch/example.log" >"$scratch/printer.out" &
printer_pid=$!
trap 'kill "$printer_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$scratch/printer.out" ] && break; sleep 0.1; done
port=$(head -1 "$scratch/printer.out")
[ -n "$port" ] || fail "the unpacked virtual printer did not start"
"${clean_env[@]}" "$scratch/print_label" "$port" || fail "the example exited with $?"
# The printer takes the job after the example has closed its connection: give it the time.
for _ in $(seq 100); do grep -q '^in print-cpcl' "$scratch/example.log" 2>/dev/null && break; sleep 0.1; done
# The unpacked tagsmith-cli takes Rendek from the unpacked librendek1 once it talks to a CPCL
# printer (the CPCL library knows none of the shipped CPCL types' models yet: refused, 3).
status=0
"${clean_env[@]}" LD_DEBUG=libs "$scratch/root/usr/bin/tagsmith-cli" -p "$port" -t B5 print-test hello \
  >"$scratch/cpcl.out" 2>"$scratch/cpcl.err" || status=$?
[ "$status" = 0 ] || [ "$status" = 3 ] ||
  fail "tagsmith-cli print-test on a CPCL printer exited with $status ($(grep -Ev '^ *[0-9]+:' "$scratch/cpcl.err" | tail -3))"
loaded=$(sed -n 's|.*calling init: \(.*/librendek\.so\.1\)$|\1|p' "$scratch/cpcl.err" | head -1)
[ "$(realpath "${loaded:-/nonexistent}")" = "$(realpath "$scratch/root/usr/lib/librendek.so.1")" ] ||
  fail "tagsmith-cli took librendek.so.1 from '${loaded}', not from the unpacked packages"
kill "$printer_pid"
wait "$printer_pid" 2>/dev/null || true
trap - EXIT
grep -q '^in print-cpcl' "$scratch/example.log" || fail "the printer received no CPCL label: $(head -3 "$scratch/example.log")"

# The user service: systemd takes the unit (where it can run here), and its command line, with
# the unit's own defaults, starts the unpacked virtual printer on the shipped QA profile.
unit=$scratch/root/usr/lib/systemd/user/tagsmith-virtual-printer@.service
mkdir -p "$scratch/unit" "$scratch/runtime"
chmod 700 "$scratch/runtime"
sed "s|^ExecStart=tagsmith-virtual-printer |ExecStart=$scratch/root/usr/bin/tagsmith-virtual-printer |" "$unit" \
  >"$scratch/unit/tagsmith-virtual-printer@qa.service"
if ! command -v systemd-analyze >/dev/null; then :
elif verified=$(XDG_RUNTIME_DIR=$scratch/runtime systemd-analyze --user --man=no verify \
    "$scratch/unit/tagsmith-virtual-printer@qa.service" 2>&1); then :
elif ! grep -q 'Failed to initialize manager' <<<"$verified"; then
  fail "systemd-analyze verify: $verified"
fi
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
default() { sed -n "s/^Environment=$1=//p" "$unit"; }
[ "$(default LISTEN)" = 127.0.0.1:9100 ] || fail "the unit listens on '$(default LISTEN)' by default"
profile=$(default PROFILE)
[ "$profile" = '%E/tagsmith/virtual-printer/%i.profile' ] || fail "the unit's profile is '$profile'"
mkdir -p "$scratch/config/tagsmith/virtual-printer"
cp "$scratch/root/usr/share/tagsmith/profiles/qa.profile" "$scratch/config/tagsmith/virtual-printer/"
command=${exec_start//'${LISTEN}'/127.0.0.1:0}
command=${command//'${PROFILE}'/${profile//'%E'/$scratch/config}}
command=${command//'%i'/qa}
command=${command//'$OPTIONS'/}
# shellcheck disable=SC2086
"${clean_env[@]}" PATH="$scratch/root/usr/bin:$PATH" $command >"$scratch/service.out" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$scratch/service.out" ] && break; sleep 0.1; done
kill "$service_pid" 2>/dev/null || fail "the service's command ended: $(cat "$scratch/service.out")"
wait "$service_pid" 2>/dev/null || true
trap - EXIT
grep -q '^NET,127\.0\.0\.1:[0-9]' "$scratch/service.out" || fail "the service's command printed: $(cat "$scratch/service.out")"

echo "package test passed"

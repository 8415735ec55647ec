#!/usr/bin/env bash
# install_test.sh BUILD STAGE SOURCE BINDIR LIBDIR INCLUDEDIR VIRTUAL_PRINTER CC VERSION [CFLAGS]
set -euo pipefail
build=$1 stage=$2 source=$3 bindir=$4 libdir=$5 includedir=$6 virtual_printer=$7 cc=$8 version=$9
example_flags=${10:-}

fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$stage"
mkdir -p "$stage"
cmake --install "$build" --prefix "$stage/prefix" >"$stage/install.log" || fail "cmake --install (see $stage/install.log)"
prefix=$stage/prefix
tool=$prefix/$bindir/tagsmith
[ -x "$tool" ] || fail "no program at $tool"

# Nothing of the build or of a user's setup may help the installed tool.
user_home=$stage/home
mkdir -p "$user_home"
# run_tool [NAME=VALUE...] -- ARGUMENTS...
run_tool() {
  local settings=()
  while [ "$1" != "--" ]; do settings+=("$1"); shift; done
  shift
  env -u TAGSMITH_HOME -u LD_LIBRARY_PATH -u XDG_DATA_HOME -u TAGSMITH_TARVEK_LIBRARY \
      HOME="$user_home" QT_QPA_PLATFORM=offscreen "${settings[@]}" "$tool" "$@"
}

# The RUNPATH is relative to the program, so the prefix can be moved.
readelf -d "$tool" | grep -E 'RUNPATH.*\$ORIGIN' >/dev/null || fail "tagsmith has no \$ORIGIN RUNPATH"

out=$(run_tool -- --version) || fail "tagsmith --version exited with $?"
[ "$out" = "tagsmith $version" ] || fail "--version printed '$out'"

# A picture of the main window, watching which libraries the dynamic loader takes.
run_tool LD_DEBUG=libs -- --screenshot main "$stage/main.png" -EN >"$stage/screenshot.out" 2>"$stage/screenshot.err" ||
  fail "tagsmith --screenshot main exited with $? ($(tail -3 "$stage/screenshot.err"))"
grep -Eq 'main.png: [0-9]+x[0-9]+' "$stage/screenshot.out" || fail "no picture: $(cat "$stage/screenshot.out")"
# Rendek is loaded only for a CPCL printer: it is checked below, with one.
for library in libolmira.so.1 libzemoio.so.1 libtarvek.so.1; do
  loaded=$(sed -n "s|.*calling init: \(.*/$library\)\$|\1|p" "$stage/screenshot.err" | head -1)
  [ -n "$loaded" ] || fail "$library was not loaded"
  [ "$(realpath "$loaded")" = "$(realpath "$prefix/$libdir/$library")" ] ||
    fail "$library was loaded from $loaded, not from $prefix/$libdir"
done
# No message box on the way (the screenshot mode writes them to stderr as "caption: text").
if grep -Ev '^ *[0-9]+:' "$stage/screenshot.err" | grep -q 'Error:'; then
  fail "the tool reported an error: $(grep -Ev '^ *[0-9]+:' "$stage/screenshot.err" | grep 'Error:')"
fi

# The configuration was found in the installed data folder; the printer list, which the tool
# writes, went to the user's own folder with the first type of the shipped company list.
first_type=$(head -1 "$prefix/share/tagsmith/files/CompanyPrinterList_Label.txt" | tr -d '\r')
[ -f "$prefix/share/tagsmith/icons/icon.ico" ] || fail "icon not installed"
list=$user_home/.local/share/tagsmith/files/PrinterList.txt
[ -f "$list" ] || fail "no printer list written to $list"
grep -q "^$first_type|USB|USB" "$list" || fail "printer list holds: $(cat "$list")"
[ ! -e "$prefix/share/tagsmith/files/PrinterList.txt" ] || fail "the tool wrote into the installed data folder"
# TAGSMITH_HOME still wins.
own_home=$stage/own-home
mkdir -p "$own_home/files"
printf 'ZZ9\r\n' >"$own_home/files/CompanyPrinterList_Label.txt"
run_tool TAGSMITH_HOME="$own_home" -- --screenshot main "$stage/own.png" -EN >/dev/null 2>&1 ||
  fail "tagsmith with TAGSMITH_HOME exited with $?"
grep -q '^ZZ9|USB|USB' "$own_home/files/PrinterList.txt" || fail "TAGSMITH_HOME was not used"

# The installed tagsmith-cli draws a label through its picture module, taken from the prefix's
# module folder.
printf 'SIZE 20 mm,10 mm\r\nCLS\r\nBAR 0,0,40,40\r\nPRINT 1\r\n' >"$stage/label.tspl"
env -u TAGSMITH_HOME -u LD_LIBRARY_PATH -u TAGSMITH_PICTURE_MODULE HOME="$user_home" LD_DEBUG=libs \
  "$prefix/$bindir/tagsmith-cli" preview "$stage/label.tspl" -o "$stage/label.png" >"$stage/preview.out" 2>"$stage/preview.err" ||
  fail "tagsmith-cli preview exited with $? ($(grep -Ev '^ *[0-9]+:' "$stage/preview.err" | tail -3))"
[ "$(head -c 4 "$stage/label.png" | od -An -tx1 | tr -d ' \n')" = 89504e47 ] || fail "tagsmith-cli preview wrote no PNG"
module=$(sed -n 's|.*calling init: \(.*/tagsmith-pictures\.so\)$|\1|p' "$stage/preview.err" | head -1)
[ "$(realpath "${module:-/nonexistent}")" = "$(realpath "$prefix/$libdir/tagsmith/tagsmith-pictures.so")" ] ||
  fail "the picture module was loaded from '${module}', not from $prefix/$libdir/tagsmith"

# The Rendek example against the installed header and rendek.pc only.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
flags=$(pkg-config --cflags --libs rendek) || fail "pkg-config does not find rendek"
for flag in $flags; do
  case "$flag" in
    -I*) [ "$(realpath "${flag#-I}")" = "$(realpath "$prefix/$includedir")" ] || fail "rendek.pc includes ${flag#-I}" ;;
    -L*) [ "$(realpath "${flag#-L}")" = "$(realpath "$prefix/$libdir")" ] || fail "rendek.pc links from ${flag#-L}" ;;
  esac
done
[ -f "$prefix/$includedir/rendek.h" ] || fail "rendek.h not installed"
# shellcheck disable=SC2086
"$cc" $example_flags -o "$stage/print_label" "$source/rendek/examples/print_label.c" $flags -Wl,-rpath,"$prefix/$libdir" ||
  fail "the example does not build against the installed Rendek"

# It prints on a virtual printer.
"$virtual_printer" --listen 127.0.0.1:0 --transcript "$stage/example.log" >"$stage/printer.out" &
printer_pid=$!
trap 'kill "$printer_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$stage/printer.out" ] && break; sleep 0.1; done
port=$(head -1 "$stage/printer.out")
[ -n "$port" ] || fail "the virtual printer did not start"
"$stage/print_label" "$port" || fail "the example exited with $?"
# The printer takes the job after the example has closed its connection: give it the time.
for _ in $(seq 100); do grep -q '^in print-cpcl' "$stage/example.log" 2>/dev/null && break; sleep 0.1; done
grep -q '^in print-cpcl' "$stage/example.log" || fail "the printer received no CPCL label: $(head -3 "$stage/example.log")"

# The installed tagsmith-cli loads Rendek from the prefix once it talks to a CPCL printer. The
# CPCL library knows none of the shipped CPCL types' models yet, so the run ends refused (3);
# what counts here is where Rendek came from.
status=0
env -u TAGSMITH_HOME -u LD_LIBRARY_PATH -u TAGSMITH_TARVEK_LIBRARY HOME="$user_home" LD_DEBUG=libs \
  "$prefix/$bindir/tagsmith-cli" -p "$port" -t B5 print-test hello >"$stage/cpcl.out" 2>"$stage/cpcl.err" || status=$?
[ "$status" = 0 ] || [ "$status" = 3 ] ||
  fail "tagsmith-cli print-test on a CPCL printer exited with $status ($(grep -Ev '^ *[0-9]+:' "$stage/cpcl.err" | tail -3))"
loaded=$(sed -n 's|.*calling init: \(.*/librendek\.so\.1\)$|\1|p' "$stage/cpcl.err" | head -1)
[ "$(realpath "${loaded:-/nonexistent}")" = "$(realpath "$prefix/$libdir/librendek.so.1")" ] ||
  fail "librendek.so.1 was loaded from '${loaded}', not from $prefix/$libdir"
kill "$printer_pid"
wait "$printer_pid" 2>/dev/null || true
trap - EXIT

echo "install test passed"

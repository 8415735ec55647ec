#!/usr/bin/env bash
# man_pages_test.sh [PROGRAM=]PAGE...
# Each page formats without a warning from man and has a NAME line whatis can index; given its
# program, the page names every option that the program's --help lists. (tagsmith-cli's page
# is held to its command table by the command-line tests.)
set -euo pipefail

fail() { echo "FAILED: $*" >&2; exit 1; }

for argument in "$@"; do
  page=${argument#*=} program=
  [ "$argument" = "$page" ] || program=${argument%%=*}
  name=$(basename "$page" .1)
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
    fail "man cannot format $page: $warnings"
  [ -z "$warnings" ] || fail "$page: $warnings"
  lexgrog "$page" | grep -q ": \"$name - ." || fail "$page has no NAME line for $name: $(lexgrog "$page")"
  [ -n "$program" ] || continue
  # The page as text, with groff's escaped hyphens plain.
  text=$(sed 's/\\-/-/g' "$page")
  help=$(QT_QPA_PLATFORM=offscreen "$program" --help 2>&1) || fail "$program --help exited with $?"
  for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "$page does not describe $option from $program --help"
  done
done
echo "man page test passed"

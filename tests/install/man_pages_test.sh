#!/usr/bin/env bash
# man_pages_test.sh PROGRAM=PAGE...
# Each page formats without a warning from man, has a NAME line whatis can index, and names
# every option (and, for tagsmith-cli, every command) that the program's --help lists.
set -euo pipefail

fail() { echo "FAILED: $*" >&2; exit 1; }

for pair in "$@"; do
  program=${pair%%=*} page=${pair#*=}
  name=$(basename "$page" .1)
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
    fail "man cannot format $page: $warnings"
  [ -z "$warnings" ] || fail "$page: $warnings"
  lexgrog "$page" | grep -q ": \"$name - ." || fail "$page has no NAME line for $name: $(lexgrog "$page")"
  # The page as text, with groff's escaped hyphens plain.
  text=$(sed 's/\\-/-/g' "$page")
  help=$(QT_QPA_PLATFORM=offscreen "$program" --help 2>&1) || fail "$program --help exited with $?"
  for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "$page does not describe $option from $program --help"
  done
  commands=$(sed -n '/^Commands:/,$p' <<<"$help" | awk 'NR > 1 && /^  [a-z]/ {print $1}')
  for command in $commands; do
    grep -qE "^\.B[IR]? \"?$command([ \"\\]|$)" <<<"$text" || fail "$page does not describe the command $command"
  done
done
echo "man page test passed"

#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it in its demo mode: a program folder of
# its own (TAGSMITH_HOME, else ~/.local/share/tagsmith-demo, seeded from tagsmith/config) whose
# printer list reaches three virtual printers the tool starts on loopback (a TSPL label printer,
# a key-protocol printer, a CPCL printer) and one USB printer. The virtual printers stop when the
# tool quits. Arguments are passed on, e.g. scripts/run.sh -CN for the Chinese texts.
# Needs a desktop session (a display), like any desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" -j2 --target tagsmith tagsmith_config

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY / WAYLAND_DISPLAY): start this from a desktop session." >&2
  exit 1
fi
exec "$build_dir/tagsmith/tagsmith" --demo "$@"

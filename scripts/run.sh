#!/usr/bin/env bash
# Installs what is missing, builds, and starts the virtual printer on loopback, printing the
# port string that reaches it. Stop it with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" -j2 --target tagsmith-virtual-printer

port=${TAGSMITH_PRINTER_PORT:-0}
echo "Starting the virtual printer; connect with the port string it prints."
exec "$build_dir/virtualprinter/tagsmith-virtual-printer" --listen "127.0.0.1:$port" "$@"

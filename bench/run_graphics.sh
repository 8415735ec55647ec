#!/usr/bin/env bash
# Builds and runs the picture conversion benchmark against ImageMagick.
#   bench/run_graphics.sh [picture.png] [repetitions]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAGSMITH_BENCH_BUILD:-$here/build-bench}"
if ! command -v "${IMAGEMAGICK_CONVERT:-convert}" > /dev/null; then
  echo "ImageMagick's convert is missing: apt-get install imagemagick" >&2
  exit 1
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAGSMITH_BUILD_BENCH=ON -DTAGSMITH_BUILD_TOOL=OFF > /dev/null
ninja -C "$build" -j2 bench_graphics
nice -n 10 "$build/bench/bench_graphics" "$@"

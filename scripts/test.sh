#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the test suite.
#   scripts/test.sh [extra CMake options]
# BUILD_DIR chooses the build folder (default build); CTEST_ARGS adds options to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir" -j2
# shellcheck disable=SC2086
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" -j2 --output-on-failure --timeout 300 ${CTEST_ARGS:-}

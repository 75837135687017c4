#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
build=${TAZU_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAZU_BUILD_TESTS=ON
cmake --build "$build" -j "$(nproc)"
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

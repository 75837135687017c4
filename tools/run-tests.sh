#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (under Xvfb).
# Arguments go to ctest (e.g. -L core, -R JsonPointer). TAZU_BUILD_DIR picks the build
# folder, TAZU_JOBS the number of parallel jobs. Warnings in the project's own code fail
# the build (TAZU_WERROR=OFF builds with them).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
build=${TAZU_BUILD_DIR:-build}
jobs=${TAZU_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAZU_BUILD_TESTS=ON \
    -DTAZU_WERROR="${TAZU_WERROR:-ON}"
cmake --build "$build" -j "$jobs"
test_jobs=$(( jobs > 8 ? 8 : jobs ))
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build" --output-on-failure -j "$test_jobs" "$@"

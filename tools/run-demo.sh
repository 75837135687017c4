#!/usr/bin/env bash
# Installs what is needed, builds the application and starts it.
# Arguments go to the application. TAZU_BUILD_DIR picks the build folder, TAZU_JOBS the
# number of parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
build=${TAZU_BUILD_DIR:-build}
jobs=${TAZU_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs" --target tazu_dorvo

exec "$build/app/tazu_dorvo" "$@"

#!/usr/bin/env bash
# Installs what is needed, builds the application and starts it on its built-in
# service address, with the local content service running behind it (when the service
# is part of the build). Arguments go to the application. TAZU_BUILD_DIR picks the build
# folder, TAZU_JOBS the number of parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
build=${TAZU_BUILD_DIR:-build}
jobs=${TAZU_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

targets=(tazu_dorvo)
service=""
if [ -f service/CMakeLists.txt ]; then
    targets+=(tazu-content-service)
    service="$build/service/tazu-content-service"
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

if [ -n "$service" ]; then
    "$service" &
    service_pid=$!
    trap 'kill "$service_pid" 2>/dev/null || true' EXIT
    sleep 0.5
fi

"$build/app/tazu_dorvo" "$@"

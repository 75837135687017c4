#!/usr/bin/env bash
# Runs the Windows build's tests (tools/build-windows.sh made them) under wine64 on an
# Xvfb display, in a fresh Wine prefix of this run: the core and Windows platform suites,
# then the end-to-end install of the Windows program against the Linux build of the local
# content service. With TAZU_WINDOWS_CTEST=1 the core, network, products, jobs, UI-toolkit
# and Windows platform suites run through CTest instead (they need every test program:
# cmake --build build-windows);
# arguments go to ctest. TAZU_WINDOWS_BUILD_DIR picks the build folder (build-windows),
# TAZU_BUILD_DIR the Linux one that holds the service (build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${TAZU_WINDOWS_BUILD_DIR:-build-windows}")
jobs=${TAZU_JOBS:-6}
test_jobs=$(( jobs > 6 ? 6 : jobs ))

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/tazu-wine.XXXXXX")
export TAZU_WINEPREFIX=$run_dir/prefix
cleanup() {
    WINEPREFIX=$TAZU_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$run_dir"
}
trap cleanup EXIT

linux_build=${TAZU_BUILD_DIR:-build}
e2e=$linux_build/tests/wine/tazu_wine_e2e_tests
[ -x "$e2e" ] || cmake --build "$linux_build" --target tazu_wine_e2e_tests -j "$jobs"

xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    set -euo pipefail
    # One prefix for the whole run, made before the tests start in parallel.
    tools/wine-run.sh cmd /c exit 0
    if [ -n "${TAZU_WINDOWS_CTEST:-}" ]; then
        ctest --test-dir "$0" --output-on-failure -j "$2" -L "^(core|network|products|jobs|ui|windows)$" "${@:3}"
    else
        # The suites that build for Windows so far, each in its own folder as CTest runs it.
        for t in tests/core/tazu_core_tests.exe tests/windows/tazu_windows_platform_tests.exe; do
            (cd "$0/$(dirname "$t")" && "$OLDPWD/tools/wine-run.sh" "$(basename "$t")")
        done
    fi
    # End to end: the .exe in a prefix of its own against the Linux service.
    TAZU_WINDOWS_DORVO="$0/app/tazu_dorvo.exe" TAZU_WINE_SCREENSHOT="$0/wine-window.png" "$1"
' "$build" "$e2e" "$test_jobs" "$@"

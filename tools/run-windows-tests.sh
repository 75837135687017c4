#!/usr/bin/env bash
# Runs the Windows build's tests (tools/build-windows.sh made them) under wine64 on an
# Xvfb display, in a fresh Wine prefix of this run: through CTest, every built test program
# labelled core, network, products, jobs, ui or windows (programs not built have no label and
# are left out), with the reason of every skipped test printed, after the test code-signing
# CA was made a trusted root of the prefix; then the end-to-end install
# of the Windows program against the Linux build of the local content service. Arguments go
# to ctest. TAZU_WINDOWS_BUILD_DIR picks the build folder (build-windows), TAZU_BUILD_DIR
# the Linux one that holds the service (build).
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

# Tests not run under Wine yet, each with its reason (tests/windows/not-run-under-wine.txt):
# printed here and left out of the run by name.
not_run=""
while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    name=${line%%$'\t'*}
    echo "not run under Wine: $name: ${line#*$'\t'}"
    not_run+="${not_run:+|}${name//./\\.}"
done <tests/windows/not-run-under-wine.txt
exclude=()
[ -z "$not_run" ] || exclude=(-E "^($not_run)( |\$)")

status=0
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    set -euo pipefail
    # One prefix for the whole run, made before the tests start in parallel.
    tools/wine-run.sh cmd /c exit 0
    # The local service signs its Windows installers with the test code-signing certificate:
    # its CA is a trusted root of this prefix, as the maker'"'"'s is on a user'"'"'s machine.
    tools/wine-run.sh "$0/tests/windows/tazu_windows_helper.exe" trust-root "Z:$0/pki/codesign-ca.pem"
    ctest --test-dir "$0" --output-on-failure -j "$2" -L "^(core|network|products|jobs|ui|windows)$" \
        --output-junit "$3" "${@:4}"
    # End to end: the .exe in a prefix of its own against the Linux service.
    TAZU_WINDOWS_DORVO="$0/app/tazu_dorvo.exe" TAZU_WINE_SCREENSHOT="$0/wine-window.png" "$1"
' "$build" "$e2e" "$test_jobs" "$run_dir/ctest.xml" "${exclude[@]}" "$@" || status=$?

# Every skipped test with its reason: the line after Google Test's "Skipped".
if [ -f "$run_dir/ctest.xml" ]; then
    awk '/^\[ RUN +\] / { name = $NF } reason { print "skipped: " name ": " $0; reason = 0 } /: Skipped$/ { reason = 1 }' \
        "$run_dir/ctest.xml"
fi
exit "$status"

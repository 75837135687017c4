#!/usr/bin/env bash
# The Windows build's download of 2,000 small files and of 1 GiB in 400 files under wine64,
# against curl.exe from the Windows dependency cache (the same curl, OpenSSL and nghttp2
# sources the program links), both from the Linux content service: whole processes,
# alternated, medians of 5 rounds, with the load. On demand, not in CI.
#   bench/wine-downloads.sh [Windows build folder] [Linux build folder] [--shape small|large|all] [--repeats N]
# The Windows build comes from tools/build-windows.sh; the Linux one needs -DTAZU_BUILD_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:-${TAZU_WINDOWS_BUILD_DIR:-build-windows}}
linux_build=${2:-build}
shift $(($# < 2 ? $# : 2))

deps=${TAZU_WINDOWS_DEPS:-$(bash tools/windows-deps.sh | tail -1)}
curl_exe=$deps/bin/curl.exe
exe=$windows_build/app/tazu_dorvo.exe
bench=$linux_build/bench/wine/tazu_bench_wine_downloads
for f in "$curl_exe" "$exe"; do
    [ -f "$f" ] || { echo "missing: $f" >&2; exit 1; }
done
[ -x "$bench" ] || cmake --build "$linux_build" --target tazu_bench_wine_downloads -j "${TAZU_JOBS:-5}"

prefix=$PWD/$windows_build/wineprefix-bench
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
echo "curl.exe: $curl_exe"
log=$(mktemp)
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" --exe "$exe" --curl "$curl_exe" --prefix "$prefix" "$@" 2>&1 | grep --line-buffered -v "^wine: Read access denied for device" | tee "$log" || status=$?
echo
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
grep -E 'RATIO' "$log" || true
rm -f "$log"
exit "$status"

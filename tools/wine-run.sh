#!/usr/bin/env bash
# Runs a Windows program under wine64: CTest's emulator of the Windows build, and the
# end-to-end runs; its standard error is handed on once it has ended. The Wine prefix is TAZU_WINEPREFIX (default: wineprefix beside this
# run's build folder, TAZU_WINE_BUILD_DIR), made on first use under a lock so parallel
# tests share one; WINEDEBUG=-all unless set. Without a DISPLAY the program gets an Xvfb.
set -euo pipefail
wine=${TAZU_WINE64:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
prefix=${TAZU_WINEPREFIX:-${TAZU_WINE_BUILD_DIR:-$PWD}/wineprefix}
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEARCH=win64
# No Mono/Gecko prompts in a fresh prefix, no Wine menu entries on the host.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

if [ -z "${DISPLAY:-}" ] && [ -z "${TAZU_WINE_IN_XVFB:-}" ]; then
    export TAZU_WINE_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

if [ ! -f "$prefix/.tazu-ready" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$prefix/.tazu-ready" ]; then
            "$wine" wineboot -i >/dev/null 2>&1 || true
            wineserver_bin=$(dirname "$wine")/wineserver
            [ -x "$wineserver_bin" ] && "$wineserver_bin" -w || true
            touch "$prefix/.tazu-ready"
        fi
    ) 9>"$prefix.lock"
fi

# Every process Wine starts keeps the Unix standard error of the one that started it, so
# what a program leaves running (the holder of a pulse, an installer) would keep the
# caller's pipe open after the program ended: standard error goes to a file instead and is
# copied out once the program has ended.
#
# A test program (run with a --gtest_filter) writes before its first test, so one that
# ended with a failure before writing a byte never reached its tests: Wine failed to start it
# (seen once in CI under load, with no word on either stream). Such a run is told of on
# standard error and made once more; its standard output goes through a file to tell.
gtest=0
for arg in "$@"; do
    case $arg in --gtest_filter=*) gtest=1 ;; esac
done
errors=$(mktemp "${TMPDIR:-/tmp}/tazu-wine-stderr.XXXXXX")
output=
[ "$gtest" = 0 ] || output=$(mktemp "${TMPDIR:-/tmp}/tazu-wine-stdout.XXXXXX")
pid=
stopped=0
trap 'stopped=1; [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true' TERM INT HUP
for attempt in 1 2; do
    started=$(date +%s%N)
    if [ "$gtest" = 1 ]; then "$wine" "$@" >"$output" 2>"$errors" & else "$wine" "$@" 2>"$errors" & fi
    pid=$!
    status=0
    while :; do
        wait "$pid" && status=0 || status=$?
        kill -0 "$pid" 2>/dev/null || break
    done
    [ "$gtest" = 0 ] || cat "$output" || true
    cat "$errors" >&2 || true
    if [ "$gtest" = 1 ] && [ "$status" != 0 ] && [ "$stopped" = 0 ] && [ "$attempt" = 1 ] && [ ! -s "$output" ]; then
        echo "wine-run: $1 ended with status $status after $(( ($(date +%s%N) - started) / 1000000 )) ms before writing anything; starting it again" >&2
        continue
    fi
    break
done
rm -f "$errors"
[ "$gtest" = 0 ] || rm -f "$output"
exit "$status"

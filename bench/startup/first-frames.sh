#!/bin/bash
# The screen shortly after the program starts from a fresh home (no sign-in: nothing
# answers at the service address), as PNGs to compare builds by.
#
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/startup/first-frames.sh build/app/tazu_dorvo build/screenshots/startup
#
# writes <prefix>-0.12.png and <prefix>-1.5.png (ImageMagick's import).
set -eu
program=$(realpath "$1")
prefix=$2
mkdir -p "$(dirname "$prefix")"
home=$(mktemp -d /tmp/tazu-frames-XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/config" "$home/run"
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
    TAZU_SERVICE_URL=https://127.0.0.1:9 "$program" >/dev/null 2>&1 &
pid=$!
sleep 0.12
import -window root "$prefix-0.12.png"
sleep 1.5
import -window root "$prefix-1.5.png"
kill "$pid"
wait "$pid" 2>/dev/null || true

#!/usr/bin/env bash
# demo-service.sh start|stop [build folder]
# Starts the demo content service in the background (unless one already answers on its
# port) and prints its addresses and demo account; stop ends the one it started.
set -euo pipefail
action=${1:-start}
build=${2:-build}
port=${TAZU_DEMO_PORT:-48443}
exe="$build/service/tazu-content-service"
pidfile="$build/service/demo-service.pid"
logfile="$build/service/demo-service.log"

case "$action" in
start)
    if curl -s --max-time 2 --cacert "$build/pki/ca.pem" -o /dev/null "https://127.0.0.1:$port/update/0/"; then
        echo "A content service already answers on port $port."
        exit 0
    fi
    "$exe" --port "$port" > "$logfile" 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 100); do
        grep -q "Demo account" "$logfile" && break
        kill -0 "$(cat "$pidfile")" 2> /dev/null || { cat "$logfile"; exit 1; }
        sleep 0.05
    done
    cat "$logfile"
    ;;
stop)
    if [ -f "$pidfile" ]; then
        kill "$(cat "$pidfile")" 2> /dev/null || true
        rm -f "$pidfile"
    fi
    ;;
*)
    echo "usage: $0 start|stop [build folder]" >&2
    exit 2
    ;;
esac

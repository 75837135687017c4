#!/usr/bin/env bash
# Runs the benchmarks that compare with other programs and prints every ratio, with the
# load average at the start and end (figures from a loaded machine are noisy: a 1-minute
# load under 2 is a quiet one). Every comparison is timed as whole processes, spawn to
# exit, both sides alike, in alternated rounds (at least 5), as medians; each service runs
# in its own process on a free port. In-process figures are printed beside as detail.
#   bench/run-all.sh [build folder] [--quick]   (--quick leaves out the download of 8 x 512 MiB)
set -uo pipefail
build=${1:-build}
shapes=all
[[ "${2:-}" == "--quick" ]] && shapes=default

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
log=$(mktemp)
{
    "$build/bench/jobs/tazu_bench_download_job" --shape "$shapes"
    "$build/bench/jobs/tazu_bench_verify" --shape all
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/startup/tazu_bench_startup"
    "$build/bench/products/tazu_bench_catalogue" 5
    if [[ -x "$build/bench/journeys/tazu_bench_idle_cpu" ]]; then
        xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/journeys/tazu_bench_idle_cpu"
    fi
    if [[ -x "$build/bench/journeys/tazu_bench_program_stalls" ]]; then
        xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/journeys/tazu_bench_program_stalls"
    fi
} 2>&1 | grep -v -E '^[0-9:]+: (INFO|WARN|ERR |DLOG|LOG ) - ' | tee "$log"
echo
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
grep -E 'RATIO|^(idle|downloading|start-up)' "$log"
rm -f "$log"

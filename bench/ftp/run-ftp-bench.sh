#!/bin/bash
# Download benchmark of the transfer service: 200 MB in 20 files from a
# proftpd on loopback, against curl and lftp fetching the same files; prints
# the time ratio and the longest event-loop block during our transfer
# (goal: under 50 ms), and RESULT rows for ./run bench:
#   - incompressible files, MODE Z offered: ours <= 1.05x curl in stream mode
#     (the first file goes on in stream mode once its first MB is judged);
#   - text-like files, MODE Z offered, the loopback link capped at 20 MB/s
#     with a tc token bucket (needs root; skipped otherwise): at least 5x
#     faster than curl (ours/curl <= 0.2).
# As root the whole run has a network namespace of its own, so the cap on
# its loopback link slows nothing else on the machine, and nothing else
# shares that link with it.
#
#   bench/ftp/run-ftp-bench.sh [BUILD_DIR] [ftp_bench options]
#
# BUILD_DIR (default: <repo>/build) must have the ftp_bench target; a Release
# build gives the figures that count. Options go to ftp_bench, e.g. "--runs 5".
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-$repo/build}
shift || true

"$repo/tests/support/install-tools.sh"
cmake --build "$build" --target ftp_bench >/dev/null

bin=$(find "$build" -type f -name ftp_bench -perm -u+x | head -n 1)
if [[ -z "$bin" ]]; then
    echo "run-ftp-bench: ftp_bench not found in $build" >&2
    exit 1
fi
if [[ $(id -u) -eq 0 && -z "${LMV_FTP_BENCH_NETNS:-}" ]] && command -v unshare >/dev/null &&
    unshare -n true 2>/dev/null; then
    export LMV_FTP_BENCH_NETNS=1
    exec unshare -n bash -c 'ip link set lo up && exec bash "$0" "$@"' "${BASH_SOURCE[0]}" "$build" "$@"
fi
export LMV_SOURCE_DIR=$repo
export LMV_TOOLS_DIR=${LMV_TOOLS_DIR:-$repo/.tools}
export QT_QPA_PLATFORM=offscreen

status=0
echo "== incompressible, MODE Z offered (compression where it pays)"
"$bin" --result "20 x 10 MB incompressible, MODE Z offered (ms)" --goal-ratio 1.05 "$@" || status=1
echo "== incompressible, MODE Z off (stream mode, as curl)"
"$bin" --mode-z off "$@" || status=1

echo "== text-like, MODE Z offered, loopback capped at 20 MB/s"
label="20 x 10 MB text-like, MODE Z offered, 20 MB/s link (ms)"
if [[ $(id -u) -eq 0 ]] && command -v tc >/dev/null && tc qdisc replace dev lo root tbf rate 160mbit burst 256kb latency 200ms 2>/dev/null; then
    trap 'tc qdisc del dev lo root 2>/dev/null || true' EXIT
    "$bin" --compressible --result "$label" --goal-ratio 0.2 "$@" || status=1
    tc qdisc del dev lo root 2>/dev/null || true
    trap - EXIT
else
    echo "(skipped: capping the loopback link needs root and tc)"
    echo "RESULT|$label|-|-|<= 0.2x|skipped"
fi
exit $status

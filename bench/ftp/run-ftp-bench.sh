#!/bin/bash
# Download benchmark of the transfer service: 200 MB in 20 files from a
# proftpd on loopback, against curl and lftp fetching the same files; prints
# the time ratio (goal: ours no slower than the faster of the two) and the
# longest event-loop block during our transfer (goal: under 50 ms).
#
#   bench/ftp/run-ftp-bench.sh [BUILD_DIR] [ftp_bench options]
#
# BUILD_DIR (default: <repo>/build) must have the ftp_bench target; a Release
# build gives the figures that count. Options go to ftp_bench, e.g.
# "--mode-z off" or "--compressible" or "--runs 5".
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
export LMV_SOURCE_DIR=$repo
export LMV_TOOLS_DIR=${LMV_TOOLS_DIR:-$repo/.tools}
export QT_QPA_PLATFORM=offscreen

echo "== MODE Z as configured (compression where the server offers it)"
"$bin" "$@"
echo "== MODE Z off (stream mode, as curl and lftp)"
"$bin" --mode-z off "$@"

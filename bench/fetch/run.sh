#!/usr/bin/env bash
# Fetch-cycle benchmark: builds bench_fetch, starts a throwaway MariaDB for
# the store and its groups, runs it, and stops the server again.
#   bench/fetch/run.sh BUILD_DIR [bench_fetch options, e.g. --runs 5 --delay-ms 20]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:?build folder}
shift || true

command -v lftp >/dev/null || { echo "bench/fetch: lftp is needed (apt-get install lftp)" >&2; exit 1; }
cmake --build "$build" --target bench_fetch >/dev/null
bin=$(find "$build" -type f -name bench_fetch -perm -u+x | head -n 1)
[[ -n "$bin" ]] || { echo "bench/fetch: bench_fetch not found in $build" >&2; exit 1; }

services=$(mktemp -d /tmp/lmv-bench-fetch.XXXXXX)
cleanup() {
    "$repo/tests/support/mariadb-ctl.sh" stop "$services/mariadb" >/dev/null 2>&1 || true
    rm -rf "$services"
}
trap cleanup EXIT
"$repo/tests/support/mariadb-ctl.sh" start "$services/mariadb" >/dev/null

export LMV_SOURCE_DIR=$repo LMV_SERVICES_DIR=$services QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-lumivara.*.debug=false}"
"$bin" "$@"

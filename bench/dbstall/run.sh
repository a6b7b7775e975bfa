#!/usr/bin/env bash
# Slow-database stall benchmark: builds bench_dbstall, starts a throwaway MariaDB
# for the sandbox chain, runs it, and stops the server again.
#   bench/dbstall/run.sh BUILD_DIR [bench_dbstall options, e.g. --delay-ms 5000]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:?build folder}
shift || true

cmake --build "$build" --target bench_dbstall >/dev/null
bin=$(find "$build" -type f -name bench_dbstall -perm -u+x | head -n 1)
[[ -n "$bin" ]] || { echo "bench/dbstall: bench_dbstall not found in $build" >&2; exit 1; }

services=$(mktemp -d /tmp/lmv-bench-dbstall.XXXXXX)
cleanup() {
    "$repo/tests/support/mariadb-ctl.sh" stop "$services/mariadb" >/dev/null 2>&1 || true
    rm -rf "$services"
}
trap cleanup EXIT
"$repo/tests/support/mariadb-ctl.sh" start "$services/mariadb" >/dev/null

export LMV_SOURCE_DIR=$repo LMV_SERVICES_DIR=$services LMV_TOOLS_DIR="${LMV_TOOLS_DIR:-$repo/.tools}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-lumivara.*.debug=false}"
"$bin" "$@"

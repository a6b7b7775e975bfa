#!/usr/bin/env bash
# Builds the benchmark TARGET, starts a throwaway MariaDB for the sandbox
# chain, runs it (offscreen) and stops the server again.
#   bench/with-mariadb.sh TARGET BUILD_DIR [the benchmark's options]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
target=${1:?benchmark target}
build=${2:?build folder}
shift 2

cmake --build "$build" --target "$target" >/dev/null
bin=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
[[ -n "$bin" ]] || { echo "bench: $target not found in $build" >&2; exit 1; }

services=$(mktemp -d "/tmp/lmv-$target.XXXXXX")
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

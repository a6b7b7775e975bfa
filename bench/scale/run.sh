#!/usr/bin/env bash
# Chain-scale simulation: no servers, virtual time only.
#   bench/scale/run.sh BUILD_DIR [bench_scale options, e.g. --stores 10000 --interval-min 15]
set -euo pipefail
build=${1:?build folder}
shift || true
cmake --build "$build" --target bench_scale >/dev/null
bin=$(find "$build" -type f -name bench_scale -perm -u+x | head -n 1)
[[ -n "$bin" ]] || { echo "bench/scale: bench_scale not found in $build" >&2; exit 1; }
"$bin" "$@"

#!/usr/bin/env bash
# The text index benchmark: bench/search/run.sh BUILD_DIR [bench_search options]
set -euo pipefail
build="${1:?build folder}"
shift || true
cmake --build "$build" --target bench_search >/dev/null
exec "$build/bench/search/bench_search" "$@"

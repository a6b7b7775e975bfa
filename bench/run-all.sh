#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its own figures and goals.
#   bench/run-all.sh BUILD_DIR [name...]   (names: ftp list viewer print fetch stall)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?build folder}"
shift || true
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(ftp list viewer print fetch stall)
export QT_QPA_PLATFORM=offscreen LMV_SOURCE_DIR="$here/.."
status=0
for n in "${names[@]}"; do
  echo "=== $n"
  case "$n" in
    ftp) bash "$here/ftp/run-ftp-bench.sh" "$build" || status=1 ;;
    list) cmake --build "$build" --target bench_publist >/dev/null && "$build/bench/list/bench_publist" 10000 5 || status=1 ;;
    viewer) cmake --build "$build" --target bench_viewer >/dev/null && "$build/bench/viewer/bench_viewer" || status=1 ;;
    *) if [ -x "$here/$n/run.sh" ]; then bash "$here/$n/run.sh" "$build" || status=1; else echo "(no benchmark)"; fi ;;
  esac
done
exit $status

#!/usr/bin/env bash
# bench/print/run.sh BUILD_DIR [bench_print options]
# Starts a CUPS scheduler of its own for the run and stops it afterwards.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?build folder}"
shift || true
cmake --build "$build" --target bench_print >/dev/null || exit 1
cups="$build/bench-services/cups"
bash "$here/../../tests/support/cups-ctl.sh" start "$cups" || exit 1
trap 'bash "$here/../../tests/support/cups-ctl.sh" stop "$cups" >/dev/null' EXIT
if [[ "$(cat "$cups/state")" != ready ]]; then
    echo "(skipped: $(cat "$cups/state"))"
    exit 0
fi
QT_QPA_PLATFORM=offscreen "$build/bench/print/bench_print" --cups "$cups" --work "$build/bench-data" "$@"

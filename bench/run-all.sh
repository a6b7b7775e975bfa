#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its own figures, then the run
# ends with one table of the measures that have a goal (the RESULT rows the
# benchmarks print): measure, ours, anchor, ratio, goal, met.
#   bench/run-all.sh BUILD_DIR [name...]   (names: ftp list listscroll viewer print fetch stall dbstall timeline search scale)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?build folder}"
shift || true
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(ftp list listscroll viewer print fetch stall dbstall timeline search scale)
export QT_QPA_PLATFORM=offscreen LMV_SOURCE_DIR="$here/.."
out=$(mktemp /tmp/lmv-bench.XXXXXX)
trap 'rm -f "$out"' EXIT
status=0
for n in "${names[@]}"; do
  echo "=== $n"
  case "$n" in
    ftp) bash "$here/ftp/run-ftp-bench.sh" "$build" ;;
    list) cmake --build "$build" --target bench_publist >/dev/null && "$build/bench/list/bench_publist" 10000 5 ;;
    viewer) cmake --build "$build" --target bench_viewer >/dev/null && "$build/bench/viewer/bench_viewer" ;;
    timeline) cmake --build "$build" --target bench_timeline >/dev/null && "$build/bench/timeline/bench_timeline" ;;
    *) if [ -x "$here/$n/run.sh" ]; then bash "$here/$n/run.sh" "$build"; else echo "(no benchmark)"; fi ;;
  esac 2>&1 | tee -a "$out"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done
echo
echo "=== Goals"
python3 - "$out" <<'PY'
import re, sys
rows = []
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    if line.startswith("RESULT|"):
        parts = line.rstrip("\n").split("|")[1:]
        if len(parts) == 5:
            rows.append(parts)
def number(text):
    m = re.match(r"\s*([0-9]+(?:\.[0-9]+)?)", text)
    return float(m.group(1)) if m else None
table = [("Measure", "Ours", "Anchor", "Ratio", "Goal", "Met")]
for measure, ours, anchor, goal, met in rows:
    a, b = number(ours), number(anchor)
    ratio = "%.2fx" % (a / b) if a is not None and b else "-"
    table.append((measure, ours, anchor, ratio, goal, met))
if len(table) == 1:
    print("(no benchmark reported a goal)")
widths = [max(len(r[i]) for r in table) for i in range(6)]
for i, r in enumerate(table):
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
    if i == 0:
        print("  ".join("-" * w for w in widths))
PY
exit $status

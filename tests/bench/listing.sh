#!/usr/bin/env bash
# Benchmark: the image listing scanner over a generated 100,000-line listing
# against `grep -c` over the same text, in the same run; prints the ratio.
#   tests/bench/listing.sh [LINES]     (QF_BUILD_DIR selects the build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
bench_setup x86_64 listingbench.exe
lines="${1:-100000}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tests/bench/make_listing.py" "$work/listing.txt" "$lines"

scan=$(wine "$bench" "Z:$(echo "$work/listing.txt" | tr / '\\')" 5 | tr -d '\r')
wineserver -w
# grep: best of five, each a whole process run over the same file.
grep_ms=$(python3 - "$work/listing.txt" <<'PY'
import subprocess, sys, time
best = None
for _ in range(5):
    t = time.perf_counter()
    out = subprocess.run(["grep", "-c", "QUILLFENBUILDVERS", sys.argv[1]], stdout=subprocess.PIPE, check=True).stdout
    ms = (time.perf_counter() - t) * 1000
    best = ms if best is None else min(best, ms)
print("%.3f %s" % (best, out.decode().strip()))
PY
)
scan_ms=$(sed -n 's/.*scan_ms=\([0-9.]*\).*/\1/p' <<<"$scan")
echo "listing: $lines lines"
echo "scanner: $scan"
echo "grep -c: ${grep_ms% *} ms (${grep_ms#* } marker lines)"
python3 -c "import sys; s,g=float(sys.argv[1]),float(sys.argv[2]); print('ratio scanner/grep: %.2f' % (s/g))" "$scan_ms" "${grep_ms% *}"

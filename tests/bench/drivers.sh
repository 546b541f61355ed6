#!/usr/bin/env bash
# Benchmark: the installed-driver collection over a 5,000-folder driver store
# whose installed INF only the whole-store pass finds, against a plain listing
# of every folder's *.inf in the same run; prints the ratio.
#   tests/bench/drivers.sh [FOLDERS]     (QF_BUILD_DIR selects the build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
bench_setup i686 driverbench.exe
folders="${1:-5000}"
work="C:\\driverbench.$$"
status=0
wine "$bench" "$work" "$folders" | tr -d '\r' || status=$?
rm -rf "$prefix/drive_c/driverbench.$$"
wineserver -w
exit $status

#!/usr/bin/env bash
# Benchmark: the installed-driver collection over a 5,000-folder driver store
# whose installed INF only the whole-store pass finds, against a plain listing
# of every folder's *.inf in the same run; prints the ratio.
#   tests/bench/drivers.sh [FOLDERS]     (QF_BUILD_DIR selects the build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QF_BUILD_DIR:-$root/build}"
folders="${1:-5000}"
bench="$build/i686/tests-bin/driverbench.exe"
[[ -f "$bench" ]] || { echo "drivers.sh: $bench is missing; run ./qf build first" >&2; exit 1; }
prefix="$build/i686/testprefix"
[[ -d "$prefix" ]] || prefix="$build/bench-prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
work="C:\\driverbench.$$"
status=0
wine "$bench" "$work" "$folders" | tr -d '\r' || status=$?
rm -rf "$prefix/drive_c/driverbench.$$"
wineserver -w
exit $status

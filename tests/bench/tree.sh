#!/usr/bin/env bash
# Benchmark: CopyTree, FolderSize and DeleteTree on a 5,000-file tree against
# xcopy /e /i, dir /s and rd /s /q in the same run; prints the ratios.
#   tests/bench/tree.sh [FILES]     (QF_BUILD_DIR selects the build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QF_BUILD_DIR:-$root/build}"
files="${1:-5000}"
bench="$build/x86_64/tests-bin/treebench.exe"
[[ -f "$bench" ]] || { echo "tree.sh: $bench is missing; run ./qf build first" >&2; exit 1; }
# The unit tests' prefix when there is one, else a prefix kept for the bench.
prefix="$build/x86_64/testprefix"
[[ -d "$prefix" ]] || prefix="$build/bench-prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
# The tree lives on the prefix's own drive C:, as the program's folders do.
wine "$bench" "C:\\treebench.$$" "$files" | tr -d '\r'
wineserver -w

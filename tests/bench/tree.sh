#!/usr/bin/env bash
# Benchmark: CopyTree, FolderSize and DeleteTree on a 5,000-file tree against
# xcopy /e /i, dir /s and rd /s /q in the same run; prints the ratios.
#   tests/bench/tree.sh [FILES]     (QF_BUILD_DIR selects the build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
bench_setup x86_64 treebench.exe
files="${1:-5000}"
# The tree lives on the prefix's own drive C:, as the program's folders do.
wine "$bench" "C:\\treebench.$$" "$files" | tr -d '\r'
wineserver -w

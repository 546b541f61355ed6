#!/usr/bin/env bash
# Benchmark: the WinRE search's folder walk over a generated tree (100,000
# files, 20 a folder, depth 4) against a bare FindFirstFileExW walk of the
# same tree, alternated in one run; prints both medians and the ratio.
#   tests/bench/search.sh [FILES]     (QF_BUILD_DIR selects the build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
bench_setup x86_64 searchbench.exe
files="${1:-100000}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/tree" "$files" <<'PY'
import os, sys
top, files = sys.argv[1], int(sys.argv[2])
per_folder, depth = 20, 4
# The branching that gives about files / per_folder folders over four levels.
folders = max(1, files // per_folder)
branch = 1
while sum((branch + 1) ** d for d in range(1, depth + 1)) <= folders:
    branch += 1
made = 0
def fill(folder, level):
    global made
    os.makedirs(folder, exist_ok=True)
    for i in range(per_folder):
        if made >= files:
            break
        name = "winre%d.wim" % i if i == 0 else ("boot%d.log" % i if i == 1 else "file%02d.dat" % i)
        open(os.path.join(folder, name), "w").close()
        made += 1
    if level < depth:
        for b in range(branch):
            fill(os.path.join(folder, "d%d" % b), level + 1)
fill(top, 0)
PY
out=$(wine "$bench" "Z:$(echo "$work/tree" | tr / '\\')" 5 | tr -d '\r')
wineserver -w
echo "tree: $(find "$work/tree" -type f | wc -l) files, $(find "$work/tree" -type d | wc -l) folders"
echo "$out"
python3 -c "
import re, sys
v = dict(re.findall(r'(\w+)=([0-9.]+)', sys.argv[1]))
print('ratio search/bare: %.2f' % (float(v['search_ms']) / float(v['bare_ms'])))
if v['bare_folders'] != v['search_folders']: sys.exit('search.sh: the folder counts differ')
" "$out"

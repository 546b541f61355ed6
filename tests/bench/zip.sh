#!/usr/bin/env bash
# Benchmark: the built-in zip extraction of a generated 30 MB mixed archive
# against `unzip -qo`, and the CryptoAPI SHA-256 of it against sha256sum, in
# the same run (best of three each); prints both ratios. The results are
# compared (files, bytes, digest) before any time is printed.
#   tests/bench/zip.sh [SIZE_MB]     (QF_BUILD_DIR selects the build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
bench_setup x86_64 zipbench.exe
size="${1:-30}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tests/bench/make_zip.py" "$work/mixed.zip" "$size"

# Both extractions write below the same Linux folder.
winpath() { echo "Z:$1" | tr / '\\'; }
ours=$(wine "$bench" "$(winpath "$work/mixed.zip")" "$(winpath "$work/ours")" 3 | tr -d '\r')
wineserver -w
[[ "$ours" == extract_ms=* ]] || { echo "zip.sh: zipbench: $ours" >&2; exit 1; }
tools=$(python3 - "$work" <<'PY'
import os, subprocess, sys, time
work = sys.argv[1]
def best(cmd):
    b = None
    for _ in range(3):
        subprocess.run(["rm", "-rf", os.path.join(work, "unzip")], check=True)
        t = time.perf_counter()
        out = subprocess.run(cmd, stdout=subprocess.PIPE, check=True).stdout
        ms = (time.perf_counter() - t) * 1000
        b = ms if b is None else min(b, ms)
    return b, out
unzip_ms, _ = best(["unzip", "-qo", os.path.join(work, "mixed.zip"), "-d", os.path.join(work, "unzip")])
files = nbytes = 0
for base, _, names in os.walk(os.path.join(work, "unzip")):
    for n in names:
        files += 1
        nbytes += os.path.getsize(os.path.join(base, n))
sha_ms, out = best(["sha256sum", os.path.join(work, "mixed.zip")])
print("unzip_ms=%.1f files=%d bytes=%d sha_ms=%.1f digest=%s" % (unzip_ms, files, nbytes, sha_ms, out.split()[0].decode()))
PY
)
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }
for f in files bytes digest; do
  [[ "$(field $f "$ours")" == "$(field $f "$tools")" ]] || {
    echo "zip.sh: $f differs: built-in $(field $f "$ours"), tools $(field $f "$tools")" >&2; exit 1; }
done
echo "archive: $(stat -c %s "$work/mixed.zip") bytes, $(field files "$tools") files, $(field bytes "$tools") bytes unpacked"
echo "built-in extraction: $(field extract_ms "$ours") ms   unzip -qo: $(field unzip_ms "$tools") ms"
echo "CryptoAPI SHA-256:   $(field sha_ms "$ours") ms   sha256sum: $(field sha_ms "$tools") ms"
python3 -c "import sys; a,b,c,d=map(float,sys.argv[1:]); print('ratio extraction/unzip: %.2f' % (a/b)); print('ratio SHA-256/sha256sum: %.2f' % (c/d))" \
  "$(field extract_ms "$ours")" "$(field unzip_ms "$tools")" "$(field sha_ms "$ours")" "$(field sha_ms "$tools")"

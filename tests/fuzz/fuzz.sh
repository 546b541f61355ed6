#!/usr/bin/env bash
# The native sanitized build: its unit tests and fuzz targets (tests/fuzz).
#   fuzz.sh test                              build, run the unit tests, the kept
#                                             findings and a short run of every target
#   fuzz.sh run [SECONDS|--runs N] [TARGET...] fuzz each target (default 60 s), keep
#                                             findings minimised in regressions/<target>/
# QF_FUZZ_CORES: processes in all (default: the cores); QF_FUZZ_WORKERS: per target.
# The build goes to $QF_BUILD_ROOT/native; each target's corpus grows in
# corpus/<target> there, from its seeds (targets.txt) and kept findings.
set -euo pipefail
FUZZ_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
QF_ROOT="${QF_ROOT:-$(cd "$FUZZ_DIR/../.." && pwd)}"
QF_BUILD_ROOT="${QF_BUILD_ROOT:-${QF_BUILD_DIR:-$QF_ROOT/build}}"
NATIVE="$QF_BUILD_ROOT/native"
source "$QF_ROOT/simhost/setup.sh"

native_build() {
  qf_ensure_fuzz_packages
  if [[ ! -f "$NATIVE/CMakeCache.txt" ]]; then
    CXX=clang++ cmake -S "$FUZZ_DIR" -B "$NATIVE" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  echo "== building native (sanitizers, fuzz targets)"
  local jobs; jobs=$(nproc)
  local status=0
  qf_cmake_build "$NATIVE" -j "$jobs" -- -l "$jobs" --no-print-directory || status=$?
  [[ $status == 0 && -x "$NATIVE/native_tests" ]] || { echo "fuzz: native build failed" >&2; exit 1; }
}

targets() { grep -E '^[a-z]' "$FUZZ_DIR/targets.txt" | awk '{print $1}'; }
seeds_of() {
  local t="$1" folder
  for folder in $(awk -v t="$t" '$1 == t { for (i = 2; i <= NF; i++) print $i }' "$FUZZ_DIR/targets.txt"); do
    echo "$QF_ROOT/$folder"
  done
}

cmd_test() {
  native_build
  echo "== tests (native)"
  ctest --test-dir "$NATIVE" --output-on-failure -j "$(nproc)"
}

# One target for a time or a number of runs, in $2 processes that share its
# corpus; prints "executions coverage findings processes".
fuzz_one() {
  local t="$1" workers="$2" limit="$3" work="$NATIVE/corpus/$t" found="$NATIVE/findings/$t"
  local regressions="$FUZZ_DIR/regressions/$t" logs="$NATIVE/logs" w pids=() dict=()
  [[ ! -f "$FUZZ_DIR/dicts/$t.dict" ]] || dict=(-dict="$FUZZ_DIR/dicts/$t.dict")
  mkdir -p "$work" "$found" "$regressions" "$logs"
  rm -f "$found"/* "$logs/$t".*.log
  for ((w = 1; w <= workers; w++)); do
    # shellcheck disable=SC2046
    "$NATIVE/fuzz_$t" $limit -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -reload=10 \
      "${dict[@]}" -artifact_prefix="$found/" "$work" "$regressions" $(seeds_of "$t") >"$logs/$t.$w.log" 2>&1 &
    pids+=($!)
  done
  for w in "${pids[@]}"; do wait "$w" || true; done
  # The processes each add what they find: keep only the inputs that still
  # add coverage, so that the next run starts quickly.
  rm -rf "$work.merged" && mkdir -p "$work.merged"
  if "$NATIVE/fuzz_$t" -merge=1 -max_len=8192 -timeout=10 -rss_limit_mb=2048 "$work.merged" "$work" \
       >"$logs/$t.merge.log" 2>&1; then
    rm -rf "$work" && mv "$work.merged" "$work"
  else
    rm -rf "$work.merged"
  fi
  local executions=0 coverage=0 findings=0 n artifact name
  for ((w = 1; w <= workers; w++)); do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.$w.log" | tail -1)
    executions=$((executions + ${n:-0}))
    n=$(grep -oE 'cov: [0-9]+' "$logs/$t.$w.log" | tail -1 | awk '{print $2}')
    [[ ${n:-0} -le $coverage ]] || coverage=$n
  done
  for artifact in "$found"/*; do
    [[ -f "$artifact" ]] || continue
    findings=$((findings + 1))
    name="$(basename "$artifact")"
    # The smallest input that still fails is what the regression keeps.
    if ! "$NATIVE/fuzz_$t" -minimize_crash=1 -max_total_time=60 -timeout=10 \
         -exact_artifact_path="$regressions/$name" "$artifact" >>"$logs/$t.minimize.log" 2>&1 ||
       [[ ! -s "$regressions/$name" ]]; then
      cp "$artifact" "$regressions/$name"
    fi
  done
  echo "$executions $coverage $findings $workers"
}

cmd_run() {
  local limit="-max_total_time=60" chosen=()
  while [[ $# -gt 0 ]]; do
    case "$1" in
      --runs) limit="-runs=$2"; shift 2 ;;
      [0-9]*) limit="-max_total_time=$1"; shift ;;
      -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
      *) chosen+=("$1"); shift ;;
    esac
  done
  [[ ${#chosen[@]} -gt 0 ]] || mapfile -t chosen < <(targets)
  local t
  for t in "${chosen[@]}"; do
    targets | grep -qx "$t" || { echo "fuzz: no target $t (targets: $(targets | tr '\n' ' '))" >&2; exit 2; }
  done
  native_build
  local results="$NATIVE/logs/results" pids=()
  mkdir -p "$results"
  # The targets run side by side and share the machine's cores; the cores
  # left over go to the targets with the fewest executions a process last time.
  local cores="${QF_FUZZ_CORES:-$(nproc)}" k=${#chosen[@]} i=0 workers slowest=()
  mapfile -t slowest < <(for t in "${chosen[@]}"; do
    echo "$(awk '{print int($1 / ($4 > 0 ? $4 : 1))}' "$results/$t" 2>/dev/null || true) $t"; done |
    sort -n | awk '{print $NF}')
  echo "== fuzzing ${chosen[*]} (${limit#-}, $cores processes in all)"
  for t in "${slowest[@]}"; do
    workers="${QF_FUZZ_WORKERS:-$((cores / k + (i < cores % k ? 1 : 0)))}"
    [[ "$workers" -ge 1 ]] || workers=1
    i=$((i + 1))
    fuzz_one "$t" "$workers" "$limit" >"$results/$t.new" &
    pids+=($!)
  done
  local pid
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  local total=0 found=0 executions coverage findings
  for t in "${chosen[@]}"; do
    mv "$results/$t.new" "$results/$t"
    read -r executions coverage findings workers <"$results/$t"
    printf '%-10s %12d executions, coverage %5d, %d findings (%d processes)\n' "$t" "$executions" "$coverage" \
      "$findings" "$workers"
    [[ "$findings" -eq 0 ]] || echo "           kept in tests/fuzz/regressions/$t/; logs $NATIVE/logs/$t.*.log"
    total=$((total + executions))
    found=$((found + findings))
  done
  echo "$total executions, $found findings"
  [[ "$found" -eq 0 ]]
}

case "${1:-}" in
  test) shift; cmd_test "$@" ;;
  run) shift; cmd_run "$@" ;;
  *) sed -n '2,/^set -e/{/^#/s/^# \{0,1\}//p}' "$0"; exit 2 ;;
esac

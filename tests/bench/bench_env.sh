# Sourced by the benchmark scripts.
# bench_setup ARCH PROGRAM: sets root, build, bench (the tree's program, which
# must be built) and prefix, and exports Wine's settings for it.
bench_setup() {
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  build="${QF_BUILD_DIR:-$root/build}"
  bench="$build/$1/tests-bin/$2"
  [[ -f "$bench" ]] || { echo "$(basename "$0"): $bench is missing; run ./qf build first" >&2; exit 1; }
  # The unit tests' prefix when there is one, else a prefix kept for the bench.
  prefix="$build/$1/testprefix"
  [[ -d "$prefix" ]] || prefix="$build/bench-prefix"
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  unset DISPLAY
}

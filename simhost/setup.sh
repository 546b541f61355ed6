# Debian packages the build, the tests and the simulated host need; installed
# when missing (the machine's user is root, or has sudo).
QF_PACKAGES=(cmake make python3 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
             googletest wine wine64 wine32:i386 wimtools fonts-wine xorriso
             libz-mingw-w64-dev zip unzip)

qf_ensure_packages() {
  local missing=()
  for p in "${QF_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "== installing: ${missing[*]}"
  local sudo=""; [[ $(id -u) -eq 0 ]] || sudo=sudo
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The native sanitized build and its fuzz targets (tests/fuzz): clang with
# its sanitizer and libFuzzer runtimes.
QF_FUZZ_PACKAGES=(cmake make clang libclang-rt-dev googletest)

qf_ensure_fuzz_packages() {
  local saved=("${QF_PACKAGES[@]}")
  QF_PACKAGES=("${QF_FUZZ_PACKAGES[@]}")
  qf_ensure_packages
  QF_PACKAGES=("${saved[@]}")
}

# cmake --build ARGS... without make's progress lines; fails when the build
# does (under pipefail).
qf_cmake_build() {
  cmake --build "$@" | { grep -vE '^\[ *[0-9]+%\]' || true; }
}
